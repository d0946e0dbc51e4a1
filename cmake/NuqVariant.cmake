# nuq_add_variant(<code>) builds the module nuqch<code> (nuqch<code>.dll on
# Windows, libnuqch<code>.so.<version> on Linux, whose version record still
# names it nuqch<code>.so) for one processor class.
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
if(NUQ_TARGET STREQUAL "win64")
  # 64-bit Windows finds the handler of a fault (a caller's bad pointer) by
  # unwinding each frame through its unwind data (.pdata/.xdata): every
  # function of the module keeps it.
  # One section per function: the dispatcher's parts come from a
  # relocatable link (cmake/NuqPart.cmake), and ld's relocatable link of
  # x86-64 PE objects does not move the .pdata entries that point into a
  # merged .text (each would keep its offset in its own object); entries
  # that point to a section of their own are right.
  list(REMOVE_ITEM NUQ_LIBRARY_FLAGS -fno-asynchronous-unwind-tables)
  list(APPEND NUQ_LIBRARY_FLAGS -fasynchronous-unwind-tables -ffunction-sections)
endif()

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
  # A function that realigns its frame and also calls another with stack
  # arguments would otherwise keep the incoming argument pointer in a
  # register saved on the stack and restore esp from it on return (a load
  # in the chain of every later stack access of the caller); with the
  # outgoing arguments in the frame, the frame pointer serves.
  list(APPEND NUQ_LIBRARY_FLAGS -maccumulate-outgoing-args)
endif()

# The processor classes, from their one description
# (src/frame/processor_classes.h): for each class <code> in NUQ_CLASSES
# (the base first), NUQ_<code>_FLAGS (its instruction sets), NUQ_<code>_KERNELS
# (the kernel files it falls back on) and NUQ_<code>_LANES (its lane
# vocabulary). The m1 class: 64-bit packed-integer SIMD, 128-bit loads and
# stores, non-temporal stores, prefetch and the store fence; s4: the 128-bit
# integer instructions up to SSE4.2 and popcnt; v2: 256-bit integer SIMD,
# the bit manipulation instructions (tzcnt, pdep/pext) and popcnt.
set(NUQ_CLASS_DESCRIPTION ${PROJECT_SOURCE_DIR}/src/frame/processor_classes.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NUQ_CLASS_DESCRIPTION})
file(READ ${NUQ_CLASS_DESCRIPTION} _nuq_text)
# (without the lines' continuation backslashes, which would escape the
# list's separators)
string(REPLACE "\\" "" _nuq_text "${_nuq_text}")
string(REGEX MATCHALL "\n  NUQ_CLASS\\([^\n]*" _nuq_class_lines "${_nuq_text}")
set(NUQ_CLASSES "")
set(NUQ_KERNEL_SUFFIXES "")
foreach(_line IN LISTS _nuq_class_lines)
  if(NOT _line MATCHES "^\n  NUQ_CLASS\\(([a-z][0-9]), ([a-z0-9]+), \"([^\"]*)\", \"([^\"]*)\",")
    message(FATAL_ERROR "src/frame/processor_classes.h: cannot read the class line: ${_line}")
  endif()
  set(_code ${CMAKE_MATCH_1})
  list(APPEND NUQ_CLASSES ${_code})
  set(NUQ_${_code}_KERNELS ${CMAKE_MATCH_2})
  set(NUQ_${_code}_LANES "${CMAKE_MATCH_3}")
  separate_arguments(NUQ_${_code}_FLAGS UNIX_COMMAND "${CMAKE_MATCH_4}")
  list(APPEND NUQ_KERNEL_SUFFIXES ${_code} ${CMAKE_MATCH_2})
endforeach()
list(REMOVE_DUPLICATES NUQ_KERNEL_SUFFIXES)
list(GET NUQ_CLASSES 0 NUQ_BASE_VARIANT)
# The file-name ending of every kernel file: a class's code or a shared
# kernel source's name.
list(JOIN NUQ_KERNEL_SUFFIXES "|" _nuq_suffixes)
set(NUQ_KERNEL_FILE_REGEX "^(.*)_(${_nuq_suffixes})$")

# The link of a module (target _module, file name _file, generated files in
# _gen): the entry point, the version resource and the import library on
# win32, the version script on Linux; only the C runtime. NUQ_CODE and
# NUQ_MODULE_FILE name the module in its version resource, whose description
# is NUQ_RC_DESCRIPTION; a fourth argument INSTALL ships the module
# definition (win32) with the package.
function(_nuq_link_module _module _file _gen)
  set(_install OFF)
  if(ARGV3 STREQUAL "INSTALL")
    set(_install ON)
  endif()
  set(NUQ_MODULE_FILE ${_file})
  set(NUQ_RC_INTERNAL_NAME ${_module})
  # The name the version record reports (moduleName), for the tests.
  set_target_properties(${_module} PROPERTIES LINKER_LANGUAGE CXX NUQ_RECORD_NAME ${_file})
  if(WIN32)
    set_target_properties(${_module} PROPERTIES PREFIX "")
  else()
    # Named as the system's libraries are: libnuqch<code>.so.<version> with
    # the SONAME libnuqch<code>.so.<major> (the exports and ordinals never
    # change within a major version) and the links the loader and the
    # linker look for, so that ldconfig and -lnuqch<code> find it.
    set_target_properties(${_module} PROPERTIES PREFIX lib VERSION ${PROJECT_VERSION}
                          SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
  if(WIN32)
    # The DLL imports nothing but the C runtime's memmove: no C++ runtime,
    # no libgcc DLL, the attach handler as entry point, undecorated stdcall
    # names at the ordinals of the module definition.
    configure_file(${PROJECT_SOURCE_DIR}/src/frame/version.rc.in ${_gen}/version.rc @ONLY)
    target_sources(${_module} PRIVATE ${PROJECT_SOURCE_DIR}/src/frame/dll_main.cpp ${_gen}/version.rc)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/frame/dll_main.cpp PROPERTIES
      COMPILE_OPTIONS "${NUQ_LIBRARY_FLAGS}")
    if(NUQ_TARGET STREQUAL "win64")
      # x86-64: one calling convention, no decorated names; the unwind
      # data stays in.
      set(_entry -Wl,-e,DllMain)
    else()
      set(_entry -Wl,-e,_DllMain@12 -Wl,--kill-at -Wl,--no-seh)
    endif()
    target_link_options(${_module} PRIVATE
      -nostdlib ${_entry} -Wl,--dynamicbase -Wl,--nxcompat
      ${NUQ_GENERATED_DIR}/nuqch_link.def)
    target_link_libraries(${_module} PRIVATE msvcrt gcc)
    set_target_properties(${_module} PROPERTIES IMPORT_PREFIX "" IMPORT_SUFFIX ".lib"
      LINK_DEPENDS ${NUQ_GENERATED_DIR}/nuqch_link.def)
    # The module definition as a consumer's tools want it: the module's
    # name and, on win32, the decorated names that 32-bit Windows compilers
    # emit for stdcall calls (on win64 the plain names). ld's own import
    # library would carry the undecorated names (--kill-at), so the import
    # library comes from dlltool, which maps each decorated name to the
    # undecorated export (-k).
    file(READ ${NUQ_GENERATED_DIR}/nuqch_link.def _def)
    file(WRITE ${_gen}/${_module}.def.tmp "LIBRARY ${_file}\n${_def}")
    configure_file(${_gen}/${_module}.def.tmp ${_gen}/${_module}.def COPYONLY)
    add_custom_command(TARGET ${_module} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -k -d ${_gen}/${_module}.def -D ${_file} -l $<TARGET_LINKER_FILE:${_module}>
      COMMENT "Import library of ${_file}")
    # The module itself, its import library and its imported target are
    # installed by cmake/NuqPackage.cmake.
    if(_install AND NUQ_INSTALL)
      install(FILES ${_gen}/${_module}.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
    endif()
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

endfunction()

# The name a program passes to the loader for a module beside it: the DLL's
# file name on Windows, the SONAME on Linux (the loader's own name for it).
function(nuq_module_load_name out module)
  if(WIN32)
    set(${out} "$<TARGET_FILE_NAME:${module}>" PARENT_SCOPE)
  else()
    set(${out} "$<TARGET_SONAME_FILE_NAME:${module}>" PARENT_SCOPE)
  endif()
endfunction()

function(nuq_add_variant code)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(_srcs "")
  set(_shared ${NUQ_${code}_KERNELS})
  foreach(_f IN LISTS _all)
    get_filename_component(_stem ${_f} NAME_WE)
    if(_stem MATCHES "${NUQ_KERNEL_FILE_REGEX}")
      # A kernel file: the variant's own; else the shared kernel source it
      # compiles (<stem>_vec.cpp); else the base one.
      set(_x ${CMAKE_MATCH_1})
      set(_s ${CMAKE_MATCH_2})
      get_filename_component(_dir ${_f} DIRECTORY)
      set(_own ${_dir}/${_x}_${code}.cpp)
      set(_vec ${_dir}/${_x}_${_shared}.cpp)
      if(_s STREQUAL code OR
         (_s STREQUAL _shared AND NOT EXISTS ${_own}) OR
         (_s STREQUAL NUQ_BASE_VARIANT AND NOT EXISTS ${_own} AND NOT EXISTS ${_vec}))
        list(APPEND _srcs ${_f})
      endif()
    elseif(NOT _stem STREQUAL "dll_main" AND NOT _f MATCHES "/src/dispatch/")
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
  set(NUQ_LANES "${NUQ_${code}_LANES}")
  set(_gen ${NUQ_GENERATED_DIR}/${code})
  configure_file(${PROJECT_SOURCE_DIR}/src/frame/nuq_variant.h.in ${_gen}/nuq_variant.h @ONLY)

  # A family's frame (<stem>.cpp) and the kernel file it calls
  # (<stem>_<code>.cpp, or the base one) form one translation unit, kernel
  # first, so that the frame's argument tests and the kernel's short paths
  # compile together and inline. Every other file stays a unit of its own.
  set(_units "")
  set(_paired "")
  foreach(_k IN LISTS _srcs)
    get_filename_component(_kstem ${_k} NAME_WE)
    if(NOT _kstem MATCHES "${NUQ_KERNEL_FILE_REGEX}")
      continue()
    endif()
    get_filename_component(_dir ${_k} DIRECTORY)
    set(_frame ${_dir}/${CMAKE_MATCH_1}.cpp)
    if(NOT _frame IN_LIST _srcs)
      continue()
    endif()
    set(_unit ${_gen}/units/${CMAKE_MATCH_1}.cpp)
    _nuq_write_if_changed(${_unit}
      "// Generated by the build: the frame and the ${code} kernels of ${CMAKE_MATCH_1}; do not edit.\n#include \"${_k}\"\n#include \"${_frame}\"\n")
    list(APPEND _units ${_unit})
    list(APPEND _paired ${_k} ${_frame})
  endforeach()
  list(REMOVE_ITEM _srcs ${_paired})
  list(APPEND _srcs ${_units})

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
  set(NUQ_RC_DESCRIPTION "nuqch string primitives (${code} processor class)")
  _nuq_link_module(${_module} ${_file} ${_gen} INSTALL)
  # Every module of this list is tested, installed and exported as
  # nuqch::<code> (cmake/NuqPackage.cmake).
  set_property(GLOBAL APPEND PROPERTY NUQ_MODULES ${_module})
endfunction()

# nuq_add_dispatcher() builds the module nuqch (nuqch.dll on win32, nuqch.so
# on Linux): the same exports, forwarding to the m1 or the v2 frames,
# whichever this processor runs (src/dispatch/). It takes the objects of the
# variants m1 and v2 as they are, each linked into one part whose symbols
# cannot meet the other's (cmake/NuqPart.cmake), and adds the forwarding
# entry points, generated from the public header's prototypes. With tests,
# two more modules of the same parts always take one variant
# (nuqch_force_m1, nuqch_force_v2), so that both paths are tested on any
# processor that runs them.
set(NUQ_DISPATCH_VARIANTS ${NUQ_CLASSES})

function(nuq_add_dispatcher)
  # The sanitizer builds test the variants' own modules; the dispatcher adds
  # only the forwarding, which the ordinary builds test.
  if(NUQ_SANITIZE)
    return()
  endif()
  set(_dgen ${NUQ_GENERATED_DIR}/dispatch)
  set(_ops ${NUQ_EXPORT_NAMES})
  list(REMOVE_ITEM _ops nuqchGetLibVersion)

  # X(return type, name, (parameters), (arguments)) for every export but the
  # version query.
  set(_hdr "/* Generated from include/nuqch.h and exports/nuqch.def; do not edit. */\n")
  string(APPEND _hdr "#define NUQ_DISPATCH_OPERATIONS(X) \\\n")
  foreach(_name IN LISTS _ops)
    if(NOT DEFINED NUQ_RETURN_${_name})
      message(FATAL_ERROR "include/nuqch.h has no prototype of ${_name}")
    endif()
    string(APPEND _hdr "  X(${NUQ_RETURN_${_name}}, ${_name}, (${NUQ_PARAMS_${_name}}), (${NUQ_ARGS_${_name}})) \\\n")
  endforeach()
  string(APPEND _hdr "  /* end */\n\n")
  # X(code, CODE) for every class, the base first; and for each class the
  # forms of its entry points that the dispatcher declares and tabulates.
  string(APPEND _hdr "#define NUQ_DISPATCH_CLASSES(X) \\\n")
  foreach(_code IN LISTS NUQ_DISPATCH_VARIANTS)
    string(TOUPPER ${_code} _up)
    string(APPEND _hdr "  X(${_code}, ${_up}) \\\n")
  endforeach()
  string(APPEND _hdr "  /* end */\n")
  foreach(_code IN LISTS NUQ_DISPATCH_VARIANTS)
    string(APPEND _hdr "#define NUQ_DISPATCH_DECLARE_${_code}(ret, name, params, args) extern \"C\" __attribute__((visibility(\"hidden\"))) ret NUQ_CALL nuq_${_code}_##name params;\n")
    string(APPEND _hdr "#define NUQ_DISPATCH_ENTRY_${_code}(ret, name, params, args) &nuq_${_code}_##name,\n")
  endforeach()
  _nuq_write_if_changed(${_dgen}/nuq_dispatch_exports.h "${_hdr}")
  list(JOIN _ops "\n" _entry_points)
  _nuq_write_if_changed(${_dgen}/entry_points.txt "${_entry_points}\n")

  if(WIN32)
    set(_kind pe)
  else()
    set(_kind elf)
  endif()
  set(_parts "")
  foreach(_code IN LISTS NUQ_DISPATCH_VARIANTS)
    # The variant's objects but its version query: the dispatcher answers
    # that itself.
    file(GENERATE OUTPUT ${_dgen}/objects_${_code}.txt CONTENT
         "$<JOIN:$<FILTER:$<TARGET_OBJECTS:nuq_objects_${_code}>,EXCLUDE,/version\\.cpp\\.obj?$>,\n>\n")
    set(_part ${_dgen}/part_${_code}.o)
    add_custom_command(OUTPUT ${_part}
      COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} "-DLINK_FLAGS=${CMAKE_CXX_FLAGS}" -DKIND=${_kind}
              -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY} -DOBJDUMP=${CMAKE_OBJDUMP} -DCODE=${_code}
              -DOBJECT_LIST=${_dgen}/objects_${_code}.txt -DEXPORT_LIST=${_dgen}/entry_points.txt
              -DOUT=${_part} -P ${PROJECT_SOURCE_DIR}/cmake/NuqPart.cmake
      DEPENDS nuq_objects_${_code} $<TARGET_OBJECTS:nuq_objects_${_code}> ${_dgen}/objects_${_code}.txt
              ${_dgen}/entry_points.txt ${PROJECT_SOURCE_DIR}/cmake/NuqPart.cmake
      COMMENT "The ${_code} part of the dispatcher")
    list(APPEND _parts ${_part})
  endforeach()
  add_custom_target(nuq_dispatch_parts DEPENDS ${_parts})

  _nuq_add_dispatch_module(nuqch "" "${_parts}")
  set_property(GLOBAL PROPERTY NUQ_DISPATCHER nuqch)
  set_property(GLOBAL APPEND PROPERTY NUQ_MODULES nuqch)
  if(NUQ_BUILD_TESTS)
    foreach(_code IN LISTS NUQ_DISPATCH_VARIANTS)
      _nuq_add_dispatch_module(nuqch_force_${_code} ${_code} "${_parts}")
      set_property(GLOBAL APPEND PROPERTY NUQ_FORCED_DISPATCHERS nuqch_force_${_code})
    endforeach()
  endif()
endfunction()

# A dispatcher module; _force names the variant that a test build always
# takes (empty: the processor decides).
function(_nuq_add_dispatch_module _module _force _parts)
  if(WIN32)
    set(_file ${_module}.dll)
  else()
    set(_file ${_module}.so)
  endif()
  set(_gen ${NUQ_GENERATED_DIR}/dispatch/${_module})
  set(_hdr "// Generated by the build for ${_file}; do not edit.\n#pragma once\n\n")
  string(APPEND _hdr "#define NUQ_MODULE_FILE \"${_file}\"\n")
  string(APPEND _hdr "#define NUQ_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}\n#define NUQ_VERSION_MINOR ${PROJECT_VERSION_MINOR}\n")
  string(APPEND _hdr "#define NUQ_BUILD_HIGH ${PROJECT_VERSION_PATCH}\n#define NUQ_BUILD_LOW ${PROJECT_VERSION_TWEAK}\n")
  string(APPEND _hdr "#define NUQ_VERSION_TEXT \"${NUQ_VERSION_TEXT}\"\n#define NUQ_BUILD_DATE_TEXT \"${NUQ_BUILD_DATE_TEXT}\"\n")
  _nuq_write_if_changed(${_gen}/nuq_dispatch.h "${_hdr}")

  add_library(${_module} SHARED ${PROJECT_SOURCE_DIR}/src/dispatch/dispatch.cpp)
  target_include_directories(${_module} PRIVATE
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${_gen} ${NUQ_GENERATED_DIR}/dispatch)
  target_compile_definitions(${_module} PRIVATE NUQ_BUILDING_MODULE)
  if(_force)
    target_compile_definitions(${_module} PRIVATE NUQ_DISPATCH_FORCE=${_force})
  endif()
  # The entry points run on every processor: the base class's flags. On
  # 32-bit x86 they keep the caller's 4-byte stack alignment, which the
  # frames they jump to expect anyway, so that each forwards with one
  # indirect jump and sets up no frame of its own.
  set(_entry_flags "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_entry_flags -mpreferred-stack-boundary=2)
  endif()
  target_compile_options(${_module} PRIVATE ${NUQ_LIBRARY_FLAGS} ${NUQ_${NUQ_BASE_VARIANT}_FLAGS} ${_entry_flags})
  set_target_properties(${_module} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # The parts are linked as objects; the custom target owns their commands.
  target_link_libraries(${_module} PRIVATE ${_parts})
  set_property(TARGET ${_module} APPEND PROPERTY LINK_DEPENDS ${_parts})
  add_dependencies(${_module} nuq_dispatch_parts)

  set(NUQ_CODE "")
  if(_force)
    set(NUQ_RC_DESCRIPTION "nuqch string primitives (test build: always the ${_force} processor class)")
    _nuq_link_module(${_module} ${_file} ${_gen})
  else()
    set(NUQ_RC_DESCRIPTION "nuqch string primitives (the best processor class this processor runs, chosen at first use)")
    # Installed and exported as nuqch::nuqch with the other modules
    # (cmake/NuqPackage.cmake).
    _nuq_link_module(${_module} ${_file} ${_gen} INSTALL)
  endif()
endfunction()
