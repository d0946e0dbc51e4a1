# nuq_add_variant(<code>) builds the module nuqch<code> (nuqch<code>.dll on
# win32, nuqch<code>.so on Linux) for one processor class.
#
# A module is the frames (every .cpp under src/ that is not a kernel file)
# plus one kernel file per kernel stem. Kernel files end in _<code>.cpp and
# declare their kernels in namespace nuq::NUQ_VARIANT. For each stem x the
# module of variant <code> takes x_<code>.cpp when it exists and x_m1.cpp
# otherwise: the m1 kernels are the base that every other variant compiles
# for its own processor class until it has a kernel file of its own. A
# kernel file of a variant defines every kernel that its family header
# declares, so that a family never mixes files of two variants. This file
# list is the only switch. The same objects also form the static library
# nuq_core_<code>, through which the tests reach internal kernels.

set(NUQ_LIBRARY_FLAGS
  -O2 -Wall -Wextra
  -fno-exceptions -fno-rtti
  # Callers may place an output inside the very string that is read (the
  # position of a search, the running hash); no access may be reordered
  # across another on the assumption that types keep them apart.
  -fno-strict-aliasing
  -fno-stack-protector
  -fvisibility=hidden
  -fno-asynchronous-unwind-tables)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # With no C runtime linked, a loop the compiler turns into memset/memcpy
  # would be a link error. (Clang, used only for the fuzz build, has no such
  # option.)
  list(APPEND NUQ_LIBRARY_FLAGS -fno-tree-loop-distribute-patterns)
endif()

# Sanitizer builds (Linux only): the library, the tests and the tools are
# compiled with -fsanitize=<list>, and the Linux module links with the
# sanitizer runtime, so it drops -nostdlib and --no-undefined (the runtime's
# symbols come from the program). Such a module is for testing only.
set(NUQ_SANITIZE "" CACHE STRING
    "Sanitizers for a test build, e.g. address,undefined or thread (Linux only)")
if(NUQ_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "NUQ_SANITIZE is for the Linux targets")
  endif()
  # Line tables are enough for the reports' stack traces, and compile much
  # faster than full debug information.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(_nuq_debug -gline-tables-only)
  else()
    set(_nuq_debug -g1)
  endif()
  set(_nuq_san -fsanitize=${NUQ_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer ${_nuq_debug})
  if(NUQ_SANITIZE MATCHES "undefined")
    # 16-bit strings may start at any byte address (the interface accepts
    # odd ones, and x86 reads them as they are); the alignment check would
    # report every element access of such a string.
    list(APPEND _nuq_san -fno-sanitize=alignment)
  endif()
  add_compile_options(${_nuq_san})
  add_link_options(-fsanitize=${NUQ_SANITIZE})
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit callers guarantee only a 4-byte aligned stack: every function that
  # needs more realigns its own frame.
  list(APPEND NUQ_LIBRARY_FLAGS -mincoming-stack-boundary=2)
  # The m1 class: 64-bit packed-integer SIMD, 128-bit loads and stores,
  # non-temporal stores, prefetch and the store fence.
  set(NUQ_m1_FLAGS -mmmx -msse)
endif()
# The v2 class: everything of m1, plus 256-bit integer SIMD, the bit
# manipulation instructions (tzcnt, pdep/pext) and popcnt.
set(NUQ_v2_FLAGS ${NUQ_m1_FLAGS} -mavx2 -mbmi -mbmi2 -mpopcnt)

# The variant whose kernel files every other variant falls back on.
set(NUQ_BASE_VARIANT m1)

function(nuq_add_variant code)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(_srcs "")
  foreach(_f IN LISTS _all)
    get_filename_component(_stem ${_f} NAME_WE)
    if(_stem MATCHES "^(.*)_([a-z][0-9])$")
      # A kernel file: the variant's own, or the base one where the variant
      # has none of this stem.
      get_filename_component(_dir ${_f} DIRECTORY)
      if(CMAKE_MATCH_2 STREQUAL code OR
         (CMAKE_MATCH_2 STREQUAL NUQ_BASE_VARIANT AND NOT EXISTS ${_dir}/${CMAKE_MATCH_1}_${code}.cpp))
        list(APPEND _srcs ${_f})
      endif()
    elseif(NOT _stem STREQUAL "dll_main")
      list(APPEND _srcs ${_f})
    endif()
  endforeach()

  set(_module nuqch${code})
  if(WIN32)
    set(_file ${_module}.dll)
  else()
    set(_file ${_module}.so)
  endif()
  set(NUQ_CODE ${code})
  set(NUQ_MODULE_FILE ${_file})
  set(_gen ${NUQ_GENERATED_DIR}/${code})
  configure_file(${PROJECT_SOURCE_DIR}/src/frame/nuq_variant.h.in ${_gen}/nuq_variant.h @ONLY)

  add_library(nuq_objects_${code} OBJECT ${_srcs})
  target_include_directories(nuq_objects_${code} PUBLIC
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${_gen})
  target_compile_definitions(nuq_objects_${code} PRIVATE NUQ_BUILDING_MODULE)
  target_compile_options(nuq_objects_${code} PRIVATE ${NUQ_LIBRARY_FLAGS} ${NUQ_${code}_FLAGS})
  set_target_properties(nuq_objects_${code} PROPERTIES POSITION_INDEPENDENT_CODE ON)

  add_library(nuq_core_${code} STATIC $<TARGET_OBJECTS:nuq_objects_${code}>)
  target_include_directories(nuq_core_${code} PUBLIC
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${_gen})

  add_library(${_module} SHARED $<TARGET_OBJECTS:nuq_objects_${code}>)
  set_target_properties(${_module} PROPERTIES PREFIX "" LINKER_LANGUAGE CXX)
  if(WIN32)
    # The DLL imports nothing but the C runtime's memmove: no C++ runtime,
    # no libgcc DLL, the attach handler as entry point, undecorated stdcall
    # names at the ordinals of the module definition.
    configure_file(${PROJECT_SOURCE_DIR}/src/frame/version.rc.in ${_gen}/version.rc @ONLY)
    target_sources(${_module} PRIVATE ${PROJECT_SOURCE_DIR}/src/frame/dll_main.cpp ${_gen}/version.rc)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/frame/dll_main.cpp PROPERTIES
      COMPILE_OPTIONS "${NUQ_LIBRARY_FLAGS}")
    target_link_options(${_module} PRIVATE
      -nostdlib -Wl,-e,_DllMain@12 -Wl,--kill-at
      -Wl,--no-seh -Wl,--dynamicbase -Wl,--nxcompat
      ${NUQ_GENERATED_DIR}/nuqch_link.def)
    target_link_libraries(${_module} PRIVATE msvcrt gcc)
    set_target_properties(${_module} PROPERTIES IMPORT_PREFIX "" IMPORT_SUFFIX ".lib"
      LINK_DEPENDS ${NUQ_GENERATED_DIR}/nuqch_link.def)
    # The module definition as a consumer's tools want it: the module's
    # name and the decorated names that 32-bit Windows compilers emit for
    # stdcall calls. ld's own import library would carry the undecorated
    # names (--kill-at), so the import library comes from dlltool, which
    # maps each decorated name to the undecorated export (-k).
    file(READ ${NUQ_GENERATED_DIR}/nuqch_link.def _def)
    file(WRITE ${_gen}/${_module}.def.tmp "LIBRARY ${_file}\n${_def}")
    configure_file(${_gen}/${_module}.def.tmp ${_gen}/${_module}.def COPYONLY)
    add_custom_command(TARGET ${_module} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -k -d ${_gen}/${_module}.def -D ${_file} -l $<TARGET_LINKER_FILE:${_module}>
      COMMENT "Import library of ${_file}")
    # The module itself, its import library and its imported target are
    # installed by cmake/NuqPackage.cmake.
    install(FILES ${_gen}/${_module}.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  else()
    # Exactly the library's export names are visible; calls inside the
    # module bind inside it; the only library used is the C runtime.
    if(NUQ_SANITIZE)
      set(_runtime "")
    else()
      set(_runtime -nostdlib -Wl,--no-undefined)
    endif()
    target_link_options(${_module} PRIVATE
      ${_runtime} -Wl,--version-script=${NUQ_GENERATED_DIR}/nuqch.map
      -Wl,-Bsymbolic -Wl,-z,relro -Wl,-z,now)
    target_link_libraries(${_module} PRIVATE gcc c)
    set_target_properties(${_module} PROPERTIES LINK_DEPENDS ${NUQ_GENERATED_DIR}/nuqch.map)
  endif()

  # Every module of this list is tested, installed and exported as
  # nuqch::<code> (cmake/NuqPackage.cmake).
  set_property(GLOBAL APPEND PROPERTY NUQ_MODULES ${_module})
endfunction()
