# The module definition exports/nuqch.def is the one list of export names and
# ordinals. From it the build derives the Linux version script, the C list of
# names used by the info program and the tests, and the definition file that
# the Windows modules link with.

set(NUQ_DEF_FILE ${PROJECT_SOURCE_DIR}/exports/nuqch.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NUQ_DEF_FILE})

file(STRINGS ${NUQ_DEF_FILE} _nuq_def_lines REGEX "^[ \t]+[A-Za-z0-9_]+[ \t]+@[0-9]+")
set(NUQ_EXPORT_NAMES "")
set(NUQ_EXPORT_ORDINALS "")
foreach(_line IN LISTS _nuq_def_lines)
  string(REGEX MATCH "([A-Za-z0-9_]+)[ \t]+@([0-9]+)" _m "${_line}")
  list(APPEND NUQ_EXPORT_NAMES ${CMAKE_MATCH_1})
  list(APPEND NUQ_EXPORT_ORDINALS ${CMAKE_MATCH_2})
endforeach()

set(NUQ_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# Bytes of arguments of each export, for the decorated stdcall names that
# 32-bit Windows linkers look for (name@bytes): every argument is 32 bits. Read from
# the prototypes of the public header, one per line.
set(NUQ_HEADER ${PROJECT_SOURCE_DIR}/include/nuqch.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NUQ_HEADER})
file(STRINGS ${NUQ_HEADER} _nuq_protos REGEX "NUQ_CALL[ \t]+nuq[A-Za-z0-9_]+\\(")
foreach(_proto IN LISTS _nuq_protos)
  string(REGEX MATCH "NUQ_CALL[ \t]+(nuq[A-Za-z0-9_]+)\\(([^)]*)\\)" _m "${_proto}")
  set(_name ${CMAKE_MATCH_1})
  set(_params "${CMAKE_MATCH_2}")
  if(_params STREQUAL "void" OR _params STREQUAL "")
    set(_bytes 0)
  else()
    string(REGEX REPLACE "[^,]" "" _commas "${_params}")
    string(LENGTH "${_commas}" _n)
    math(EXPR _bytes "(${_n} + 1) * 4")
  endif()
  set(NUQ_ARG_BYTES_${_name} ${_bytes})
endforeach()

# The full prototypes, for the dispatcher's forwarding entry points
# (cmake/NuqVariant.cmake): NUQ_RETURN_<name>, NUQ_PARAMS_<name> (the
# parameter list as written) and NUQ_ARGS_<name> (the parameter names).
file(STRINGS ${NUQ_HEADER} _nuq_protos REGEX "^NUQ_API[ \t].*NUQ_CALL[ \t]+nuq[A-Za-z0-9_]+\\(")
foreach(_proto IN LISTS _nuq_protos)
  string(REGEX MATCH "^NUQ_API[ \t]+(.+[^ \t])[ \t]+NUQ_CALL[ \t]+(nuq[A-Za-z0-9_]+)\\(([^)]*)\\)" _m "${_proto}")
  set(_name ${CMAKE_MATCH_2})
  set(NUQ_RETURN_${_name} "${CMAKE_MATCH_1}")
  set(NUQ_PARAMS_${_name} "${CMAKE_MATCH_3}")
  set(_args "")
  if(NOT CMAKE_MATCH_3 STREQUAL "void")
    string(REPLACE "," ";" _params "${CMAKE_MATCH_3}")
    foreach(_p IN LISTS _params)
      string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t]*$" _m "${_p}")
      list(APPEND _args ${CMAKE_MATCH_1})
    endforeach()
  endif()
  list(JOIN _args ", " _args)
  set(NUQ_ARGS_${_name} "${_args}")
endforeach()

# Exports defined in the sources, for NUQ_ALLOW_PARTIAL_EXPORTS: every export
# is defined as `NUQ_CALL name(` in a .cpp file under src/.
function(_nuq_defined_exports out)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(_found "")
  foreach(_src IN LISTS _srcs)
    file(STRINGS ${_src} _defs REGEX "NUQ_CALL[ \t]+nuq[A-Za-z0-9_]+\\(")
    foreach(_d IN LISTS _defs)
      string(REGEX MATCH "NUQ_CALL[ \t]+(nuq[A-Za-z0-9_]+)\\(" _m "${_d}")
      list(APPEND _found ${CMAKE_MATCH_1})
    endforeach()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Rewrites a file only when its content changes, so that a new configure run
# does not relink every module.
function(_nuq_write_if_changed path content)
  file(WRITE ${path}.tmp "${content}")
  configure_file(${path}.tmp ${path} COPYONLY)
  file(REMOVE ${path}.tmp)
endfunction()

function(nuq_generate_export_files)
  set(_names ${NUQ_EXPORT_NAMES})
  set(_ordinals ${NUQ_EXPORT_ORDINALS})
  if(NUQ_ALLOW_PARTIAL_EXPORTS)
    _nuq_defined_exports(_defined)
  endif()

  set(_map "{\n  global:\n")
  set(_def "EXPORTS\n")
  set(_hdr "/* Generated from exports/nuqch.def; do not edit. */\n#define NUQ_FOR_EACH_EXPORT(X) \\\n")
  foreach(_name _ordinal IN ZIP_LISTS _names _ordinals)
    string(APPEND _hdr "  X(${_name}, ${_ordinal}) \\\n")
    if(NUQ_ALLOW_PARTIAL_EXPORTS AND NOT _name IN_LIST _defined)
      continue()
    endif()
    if(NOT DEFINED NUQ_ARG_BYTES_${_name})
      message(FATAL_ERROR "include/nuqch.h has no prototype of ${_name}")
    endif()
    string(APPEND _map "    ${_name};\n")
    if(NUQ_TARGET STREQUAL "win64")
      # x86-64 Windows has one calling convention and decorates no names.
      string(APPEND _def "    ${_name} @${_ordinal}\n")
    else()
      string(APPEND _def "    ${_name}@${NUQ_ARG_BYTES_${_name}} @${_ordinal}\n")
    endif()
  endforeach()
  string(APPEND _map "  local:\n    *;\n};\n")
  string(APPEND _hdr "  /* end */\n")
  list(LENGTH _names _count)
  string(APPEND _hdr "#define NUQ_EXPORT_COUNT ${_count}\n")

  _nuq_write_if_changed(${NUQ_GENERATED_DIR}/nuqch.map "${_map}")
  _nuq_write_if_changed(${NUQ_GENERATED_DIR}/nuqch_link.def "${_def}")
  _nuq_write_if_changed(${NUQ_GENERATED_DIR}/nuq_export_names.h "${_hdr}")
endfunction()

nuq_generate_export_files()
