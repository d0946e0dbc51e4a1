cmake_policy(VERSION 3.25)

# The installation tests (see CMakeLists.txt beside this file):
#
#   cmake -DMODE=tree -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DVERSION=<x.y.z.w> <common> -P install_test.cmake
#   cmake -DMODE=find_package -DGENERATOR=<gen> [-DTOOLCHAIN=<file>] <common> -P install_test.cmake
#   cmake -DMODE=pkg_config -DPKG_CONFIG=<pkgconf> -DVERSION=<x.y.z.w> -DCC=<cc> -DCFLAGS=<flags>
#         -DCXX=<c++> -DCXXFLAGS=<flags> <common> -P install_test.cmake
#   cmake -DMODE=subproject -DVIA=<add_subdirectory|fetchcontent> -DSOURCE_DIR=<source>
#         -DGENERATOR=<gen> <common> -P install_test.cmake
#
# <common>: -DSCRATCH=<dir> -DMODULES=<m>,<m>... -DPLATFORM=<linux64|linux32|win32|win64>
#           -DEXAMPLES=<examples dir> [-DEMULATOR=<runner of target programs>]
# The installed tree is <SCRATCH>/tree.

string(REPLACE "," ";" MODULES "${MODULES}")
set(TREE ${SCRATCH}/tree)
string(REGEX MATCH "^[0-9]+" VERSION_MAJOR "${VERSION}")

# nuqch<code> -> <code>, nuqch -> nuqch: the imported target nuqch::<code>.
function(module_code module out)
  string(REGEX REPLACE "^nuqch" "" _code ${module})
  if(_code STREQUAL "")
    set(_code nuqch)
  endif()
  set(${out} ${_code} PARENT_SCOPE)
endfunction()

# nuqch<code> -> nuqch-<code>, nuqch -> nuqch: the pkg-config name.
function(pc_name module out)
  module_code(${module} _code)
  if(_code STREQUAL "nuqch")
    set(${out} nuqch PARENT_SCOPE)
  else()
    set(${out} nuqch-${_code} PARENT_SCOPE)
  endif()
endfunction()

# Whether this processor has the instructions of a processor class (as the
# kernel reports them); a module of no known class (one that picks a class
# itself) is taken to run anywhere.
function(processor_runs code out missing)
  set(_needs_m1 mmx sse)
  set(_needs_v2 mmx sse popcnt avx2 bmi1 bmi2)
  set(_lack "")
  if(DEFINED _needs_${code})
    file(STRINGS /proc/cpuinfo _flags REGEX "^flags" LIMIT_COUNT 1)
    foreach(_f IN LISTS _needs_${code})
      if(NOT _flags MATCHES "[ \t]${_f}( |$)")
        list(APPEND _lack ${_f})
      endif()
    endforeach()
  endif()
  if(_lack)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
  set(${missing} "${_lack}" PARENT_SCOPE)
endfunction()

# Runs a command, echoed, and stops the test when it fails.
function(run)
  string(REPLACE ";" " " _line "${ARGN}")
  message("$ ${_line}")
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc STREQUAL "0")
    message(FATAL_ERROR "failed (${_rc}):\n${_out}")
  endif()
endfunction()

# Runs an example program and compares its output with <name>.expected.
function(check_example program name)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} "-DEMULATOR=${EMULATOR}"
                          -DEXPECTED=${EXAMPLES}/${name}.expected -P ${EXAMPLES}/check_output.cmake
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc STREQUAL "0")
    message(FATAL_ERROR "${name}:\n${_out}")
  endif()
  message("ran ${program}: output as expected")
endfunction()

# What the installed version file answers when find_package asks for
# version <want> from a build with pointers of <bytes> bytes, for Windows
# (<windows> TRUE) or not: compatible, incompatible or unsuitable.
function(version_answer want bytes windows out)
  set(PACKAGE_FIND_NAME nuqch)
  set(PACKAGE_FIND_VERSION ${want})
  string(REPLACE "." ";" _parts ${want})
  list(LENGTH _parts PACKAGE_FIND_VERSION_COUNT)
  list(APPEND _parts 0 0 0)
  list(GET _parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET _parts 1 PACKAGE_FIND_VERSION_MINOR)
  list(GET _parts 2 PACKAGE_FIND_VERSION_PATCH)
  list(GET _parts 3 PACKAGE_FIND_VERSION_TWEAK)
  set(CMAKE_SIZEOF_VOID_P ${bytes})
  if(windows)
    set(WIN32 1)
  else()
    unset(WIN32)
  endif()
  include(${TREE}/lib/cmake/nuqch/nuqchConfigVersion.cmake)
  if(PACKAGE_VERSION_UNSUITABLE)
    set(${out} unsuitable PARENT_SCOPE)
  elseif(PACKAGE_VERSION_COMPATIBLE)
    set(${out} compatible PARENT_SCOPE)
  else()
    set(${out} incompatible PARENT_SCOPE)
  endif()
endfunction()

file(GLOB EXAMPLE_SOURCES ${EXAMPLES}/*.c ${EXAMPLES}/*.cpp)
if(NOT EXAMPLE_SOURCES)
  message(FATAL_ERROR "no examples in ${EXAMPLES}")
endif()

if(MODE STREQUAL "tree")
  # Installed in one place, used from another.
  file(REMOVE_RECURSE ${SCRATCH})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/staged)
  file(RENAME ${SCRATCH}/staged ${TREE})

  set(_want lib/cmake/nuqch/nuqchConfig.cmake lib/cmake/nuqch/nuqchConfigVersion.cmake
            lib/cmake/nuqch/nuqchTargets.cmake)
  file(GLOB _headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/include/*.h ${SOURCE_DIR}/include/*.hpp)
  list(APPEND _want ${_headers})
  foreach(_m IN LISTS MODULES)
    pc_name(${_m} _pc)
    list(APPEND _want lib/pkgconfig/${_pc}.pc)
    if(PLATFORM MATCHES "^win")
      list(APPEND _want bin/${_m}.dll lib/${_m}.lib)
      if(_m MATCHES "^nuqch[a-z][0-9]$")
        list(APPEND _want lib/${_m}.def)
      endif()
    else()
      # The module, its SONAME link and the linker's link.
      list(APPEND _want lib/lib${_m}.so.${VERSION} lib/lib${_m}.so.${VERSION_MAJOR} lib/lib${_m}.so)
    endif()
  endforeach()
  set(_failures "")
  foreach(_f IN LISTS _want)
    if(NOT EXISTS ${TREE}/${_f})
      string(APPEND _failures "  missing ${_f}\n")
    endif()
  endforeach()

  # The package files find everything relative to themselves.
  file(GLOB _package_files ${TREE}/lib/cmake/nuqch/* ${TREE}/lib/pkgconfig/*)
  foreach(_f IN LISTS _package_files)
    file(READ ${_f} _text)
    foreach(_path IN ITEMS ${SOURCE_DIR} ${BUILD_DIR} ${SCRATCH})
      string(FIND "${_text}" "${_path}" _at)
      if(NOT _at EQUAL -1)
        string(APPEND _failures "  ${_f} names ${_path}\n")
      endif()
    endforeach()
  endforeach()

  # The version file: the exports and ordinals stay within a major version;
  # a package serves only builds of its own pointer size and platform.
  if(PLATFORM MATCHES "64$")
    set(_bytes 8)
    set(_other_bytes 4)
  else()
    set(_bytes 4)
    set(_other_bytes 8)
  endif()
  if(PLATFORM MATCHES "^win")
    set(_windows TRUE)
  else()
    set(_windows FALSE)
  endif()
  if(_windows)
    set(_other_platform FALSE)
  else()
    set(_other_platform TRUE)
  endif()
  foreach(_case IN ITEMS "4;${_bytes};${_windows};compatible"
                         "4.0;${_bytes};${_windows};compatible"
                         "${VERSION};${_bytes};${_windows};compatible"
                         "4.0.20;${_bytes};${_windows};incompatible"
                         "4.1;${_bytes};${_windows};incompatible"
                         "3;${_bytes};${_windows};incompatible"
                         "5;${_bytes};${_windows};incompatible"
                         "4;${_other_bytes};${_windows};unsuitable"
                         "4;${_bytes};${_other_platform};unsuitable")
    list(GET _case 0 _want_version)
    list(GET _case 1 _case_bytes)
    list(GET _case 2 _case_windows)
    list(GET _case 3 _expected)
    version_answer(${_want_version} ${_case_bytes} ${_case_windows} _answer)
    if(NOT _answer STREQUAL _expected)
      string(APPEND _failures "  version ${_want_version} for ${_case_bytes}-byte pointers, "
                              "Windows ${_case_windows}: ${_answer}, expected ${_expected}\n")
    endif()
  endforeach()

  file(GLOB_RECURSE _files RELATIVE ${TREE} ${TREE}/*)
  list(SORT _files)
  string(REPLACE ";" "\n  " _listing "${_files}")
  message("installed tree (${PLATFORM}):\n  ${_listing}")
  if(_failures)
    message(FATAL_ERROR "the installed tree is wrong:\n${_failures}")
  endif()

elseif(MODE STREQUAL "find_package")
  # examples/ as an outside project, linked with each module in turn.
  foreach(_m IN LISTS MODULES)
    module_code(${_m} _code)
    set(_build ${SCRATCH}/find_package-${_code})
    file(REMOVE_RECURSE ${_build})
    set(_args -S ${EXAMPLES} -B ${_build} -G ${GENERATOR} -DNUQCH_MODULE=${_code})
    if(TOOLCHAIN)
      list(APPEND _args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
    endif()
    if(PLATFORM MATCHES "^win")
      # A cross build looks for packages only under its target's root
      # (CMAKE_FIND_ROOT_PATH); nuqch_DIR names the package directly.
      list(APPEND _args -Dnuqch_DIR=${TREE}/lib/cmake/nuqch)
    else()
      list(APPEND _args -DCMAKE_PREFIX_PATH=${TREE})
    endif()
    run(${CMAKE_COMMAND} ${_args})
    file(STRINGS ${_build}/CMakeCache.txt _found REGEX "^nuqch_DIR:")
    string(REGEX REPLACE "^nuqch_DIR:[A-Z]+=" "" _found "${_found}")
    if(NOT _found STREQUAL "${TREE}/lib/cmake/nuqch")
      message(FATAL_ERROR "the examples found another nuqch package: ${_found}")
    endif()
    run(${CMAKE_COMMAND} --build ${_build})
    processor_runs(${_code} _runs _lack)
    if(NOT _runs)
      message("nuqch::${_code}: built; not run, this processor lacks ${_lack}")
      continue()
    endif()
    # The examples' own tests run each program and compare its output.
    message("$ ctest --test-dir ${_build}")
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${_build} -C Release --output-on-failure
                    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    list(LENGTH EXAMPLE_SOURCES _count)
    if(NOT _rc STREQUAL "0" OR NOT _out MATCHES "100% tests passed, 0 tests failed out of ${_count}\n")
      message(FATAL_ERROR "the examples with nuqch::${_code} failed (${_rc}):\n${_out}")
    endif()
    message("nuqch::${_code}: ${_count} examples built and run, output as expected")
  endforeach()

elseif(MODE STREQUAL "pkg_config")
  # One compiler command line per example and module, as a makefile writes
  # it; only this tree's package files are visible.
  set(ENV{PKG_CONFIG_LIBDIR} ${TREE}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(_build ${SCRATCH}/pkg_config)
  file(REMOVE_RECURSE ${_build})
  file(MAKE_DIRECTORY ${_build})
  foreach(_m IN LISTS MODULES)
    module_code(${_m} _code)
    pc_name(${_m} _pc)
    execute_process(COMMAND ${PKG_CONFIG} --modversion ${_pc} OUTPUT_VARIABLE _have
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc STREQUAL "0" OR NOT _have STREQUAL VERSION)
      message(FATAL_ERROR "${PKG_CONFIG} --modversion ${_pc}: '${_have}' (status ${_rc}), expected ${VERSION}")
    endif()
    processor_runs(${_code} _runs _lack)
    foreach(_src IN LISTS EXAMPLE_SOURCES)
      get_filename_component(_name ${_src} NAME_WE)
      if(_src MATCHES "\\.cpp$")
        set(_cc "${CXX} ${CXXFLAGS} -std=c++20")
      else()
        set(_cc "${CC} ${CFLAGS}")
      endif()
      set(_pkg "${PKG_CONFIG} --cflags --libs ${_pc}")
      if(PLATFORM MATCHES "^win")
        # The program finds the DLL through the search path (WINEPATH here).
        set(_program ${_build}/${_name}-${_code}.exe)
        set(_line "${_cc} -o ${_program} ${_src} $(${_pkg}) -static")
      else()
        # The program finds the module through its run path.
        set(_program ${_build}/${_name}-${_code})
        set(_line "${_cc} -o ${_program} ${_src} $(${_pkg}) -Wl,-rpath,$(${PKG_CONFIG} --variable=libdir ${_pc})")
      endif()
      run(sh -c "${_line}")
      if(NOT _runs)
        message("${_pc}: built; not run, this processor lacks ${_lack}")
        continue()
      endif()
      if(PLATFORM MATCHES "^win")
        set(ENV{WINEPATH} "Z:${TREE}/bin")
      endif()
      check_example(${_program} ${_name})
    endforeach()
  endforeach()

elseif(MODE STREQUAL "subproject")
  # examples/ with this source tree as its subproject (VIA add_subdirectory
  # or FetchContent from the local path), as a parent project of its own
  # that sets no C++ standard and no output folders: the library builds its
  # modules and nothing else, names them nuqch::<code> as the package does,
  # gives nuqch::cxx its C++20, and adds no install rules.
  set(_build ${SCRATCH}/subproject-${VIA})
  file(REMOVE_RECURSE ${_build})
  if(VIA STREQUAL "add_subdirectory" AND DEFINED ENV{NUQ_OBJECT_CACHE})
    # This build compiles every object of the run's subproject builds.
    file(REMOVE_RECURSE $ENV{NUQ_OBJECT_CACHE})
  endif()
  if(VIA STREQUAL "add_subdirectory")
    set(_from -DNUQCH_SOURCE_DIR=${SOURCE_DIR})
  else()
    set(_from -DNUQCH_FETCH_SOURCE=${SOURCE_DIR})
  endif()
  run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${_build} -G ${GENERATOR} ${_from})
  run(${CMAKE_COMMAND} --build ${_build} --parallel 4)
  set(_failures "")
  foreach(_dir IN ITEMS bin lib)
    if(EXISTS ${_build}/${_dir})
      string(APPEND _failures "  the subproject wrote into the parent's ${_dir}/\n")
    endif()
  endforeach()
  file(GLOB_RECURSE _test_programs ${_build}/*nuqch_tests*)
  if(_test_programs)
    string(APPEND _failures "  the subproject built its tests: ${_test_programs}\n")
  endif()
  run(${CMAKE_COMMAND} --install ${_build} --prefix ${_build}/installed)
  if(EXISTS ${_build}/installed)
    file(GLOB_RECURSE _installed RELATIVE ${_build}/installed ${_build}/installed/*)
    string(APPEND _failures "  the subproject installed files: ${_installed}\n")
  endif()
  if(_failures)
    message(FATAL_ERROR "${VIA}:\n${_failures}")
  endif()
  message("$ ctest --test-dir ${_build}")
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${_build} --output-on-failure
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  list(LENGTH EXAMPLE_SOURCES _count)
  if(NOT _rc STREQUAL "0" OR NOT _out MATCHES "100% tests passed, 0 tests failed out of ${_count}\n")
    message(FATAL_ERROR "the examples through ${VIA} failed (${_rc}):\n${_out}")
  endif()
  message("${VIA}: ${_count} examples built and run, output as expected")

else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
