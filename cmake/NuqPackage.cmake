# The installed package: what `cmake --install` puts under a prefix, so that
# other builds can use the library (build the target nuq_package first, or
# everything).
#
#   include/                   every public header (include/*.h, include/*.hpp)
#   bin/                       the modules on Windows (nuqch<code>.dll and the
#                              dispatcher nuqch.dll), nuqinfo
#   lib/                       the modules on Linux (libnuqch<code>.so.<version>,
#                              libnuqch.so.<version>, with their SONAME and
#                              linker links); on Windows
#                              the import libraries nuqch<code>.lib and the
#                              module definitions nuqch<code>.def
#   lib/cmake/nuqch/           nuqchConfig.cmake, nuqchConfigVersion.cmake,
#                              nuqchTargets*.cmake: one imported target per
#                              module, nuqch::<code> (nuqch::m1, nuqch::v2)
#   lib/pkgconfig/             nuqch-<code>.pc, one per module
#
# The modules are those of the global property NUQ_MODULES (every
# nuq_add_variant adds its own). A module named nuqch<code> is exported as
# nuqch::<code> with the pkg-config name nuqch-<code>; a module named plain
# nuqch as nuqch::nuqch and nuqch. Every path in the package files is
# relative to the package's own location, so an installed tree may be moved
# or copied elsewhere as a whole.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The C++ layer (include/nuqch.hpp) over the dispatcher (over m1 in the
# sanitizer builds, which have none): the header, the module and C++20 for
# whoever links it. It is nuqch::cxx in the build tree and in the package.
add_library(nuqch_cxx INTERFACE)
target_compile_features(nuqch_cxx INTERFACE cxx_std_20)
set_target_properties(nuqch_cxx PROPERTIES EXPORT_NAME cxx)
add_library(nuqch::cxx ALIAS nuqch_cxx)

set(NUQ_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/nuqch)
set(NUQ_PACKAGE_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(NUQ_INSTALL)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
endif()

# What each processor class needs, for the package descriptions.
set(_nuq_class_m1 "processor class m1: MMX and SSE, every x86-64 processor")
set(_nuq_class_s4 "processor class s4: SSE4.2 and POPCNT")
set(_nuq_class_v2 "processor class v2: AVX2, BMI1, BMI2 and POPCNT")
set(_nuq_class_nuqch "the dispatcher: the best processor class this processor runs, v2, s4 or m1")

# Runs at the end of the top directory, once every module exists: the
# targets nuqch::<code> of the build tree, named as in the package, with the
# header directory on them; then, where NUQ_INSTALL is on, the package.
function(nuq_install_package)
  get_property(_modules GLOBAL PROPERTY NUQ_MODULES)
  get_property(_dispatcher GLOBAL PROPERTY NUQ_DISPATCHER)
  foreach(_module IN LISTS _modules)
    string(REGEX REPLACE "^nuqch" "" _code ${_module})
    if(_code STREQUAL "")
      set(_code nuqch)
    endif()
    target_include_directories(${_module} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    set_target_properties(${_module} PROPERTIES EXPORT_NAME ${_code})
    add_library(nuqch::${_code} ALIAS ${_module})
  endforeach()
  if(_dispatcher)
    target_link_libraries(nuqch_cxx INTERFACE ${_dispatcher})
  else()
    target_link_libraries(nuqch_cxx INTERFACE nuqchm1)
  endif()
  if(NOT NUQ_INSTALL)
    return()
  endif()
  install(TARGETS nuqch_cxx EXPORT nuqchTargets)

  set(_codes "")
  foreach(_module IN LISTS _modules)
    string(REGEX REPLACE "^nuqch" "" _code ${_module})
    if(_code STREQUAL "")
      set(_code nuqch)
      set(_pc nuqch)
    else()
      set(_pc nuqch-${_code})
    endif()
    list(APPEND _codes ${_code})

    install(TARGETS ${_module} EXPORT nuqchTargets
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

    # pkg-config: -l<name> finds libnuqch<code>.so on Linux and, through
    # mingw's ld, the import library nuqch<code>.lib on Windows.
    set(NUQ_PC_LIBS "-L\${libdir} -l$<TARGET_LINKER_FILE_BASE_NAME:${_module}>")
    set(NUQ_PC_DESCRIPTION "nuqch string primitives, module $<TARGET_FILE_NAME:${_module}>")
    if(DEFINED _nuq_class_${_code})
      string(APPEND NUQ_PC_DESCRIPTION " (${_nuq_class_${_code}})")
    endif()
    set(NUQ_PC_NAME ${_pc})
    file(RELATIVE_PATH NUQ_PC_TO_PREFIX /prefix/${NUQ_PACKAGE_PKGCONFIG_DIR} /prefix)
    string(REGEX REPLACE "/$" "" NUQ_PC_TO_PREFIX "${NUQ_PC_TO_PREFIX}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/nuqch.pc.in ${NUQ_GENERATED_DIR}/pkgconfig/${_pc}.pc.in @ONLY)
    # The module's file names are known when the build is generated.
    file(GENERATE OUTPUT ${NUQ_GENERATED_DIR}/pkgconfig/${_pc}.pc
         INPUT ${NUQ_GENERATED_DIR}/pkgconfig/${_pc}.pc.in)
    install(FILES ${NUQ_GENERATED_DIR}/pkgconfig/${_pc}.pc DESTINATION ${NUQ_PACKAGE_PKGCONFIG_DIR})
  endforeach()

  install(EXPORT nuqchTargets NAMESPACE nuqch:: DESTINATION ${NUQ_PACKAGE_CMAKE_DIR})

  # Everything the package holds, without the tests: what the build command
  # builds before `cmake --install`.
  add_custom_target(nuq_package)
  add_dependencies(nuq_package ${_modules})
  if(TARGET nuqinfo)
    add_dependencies(nuq_package nuqinfo)
  endif()

  set(NUQ_PACKAGE_MODULES "${_codes}")
  if(WIN32)
    set(NUQ_PACKAGE_WIN32 TRUE)
  else()
    set(NUQ_PACKAGE_WIN32 FALSE)
  endif()
  set(_out ${CMAKE_BINARY_DIR}/package)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/nuqchConfig.cmake.in
    ${_out}/nuqchConfig.cmake INSTALL_DESTINATION ${NUQ_PACKAGE_CMAKE_DIR}
    NO_SET_AND_CHECK_MACRO)
  # The exports and their ordinals never change within a major version, so
  # any 4.x package serves a build that asks for 4.y with y <= x; the check
  # of the pointer size that the helper writes keeps a 32-bit package from a
  # 64-bit build and back.
  write_basic_package_version_file(${_out}/nuqchConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  # A package serves builds of its own platform only: a win32 package and a
  # linux32 package have the same pointer size (as have win64 and linux64).
  if(WIN32)
    set(_platform Windows)
  else()
    set(_platform Linux)
  endif()
  file(APPEND ${_out}/nuqchConfigVersion.cmake "
# nuqch: a package for Windows serves only Windows builds, and one for Linux
# only the others.
if((${NUQ_PACKAGE_WIN32} AND NOT WIN32) OR (NOT ${NUQ_PACKAGE_WIN32} AND WIN32))
  set(PACKAGE_VERSION \"\${PACKAGE_VERSION} (${_platform})\")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
")
  install(FILES ${_out}/nuqchConfig.cmake ${_out}/nuqchConfigVersion.cmake
          DESTINATION ${NUQ_PACKAGE_CMAKE_DIR})
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL nuq_install_package)
