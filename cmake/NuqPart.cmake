cmake_policy(VERSION 3.25)

# Links the objects of one variant into a single relocatable object (a
# "part") for the dispatcher module, whose symbols can meet no other
# variant's:
#   - the export entry points of the variant's frames are renamed
#     nuq_<code>_<name> (decorated as before on win32) and stay global, for
#     the dispatcher's tables;
#   - every other defined symbol is renamed nuq.<code>.<symbol> and made
#     local, so that an inline function or template instance compiled with
#     this variant's flags can never stand in for another variant's copy;
#   - section groups are dissolved (ELF: the link resolves them inside the
#     variant), and on Windows every COMDAT section and its section symbol is
#     renamed after the variant, because the PE linker folds COMDAT sections
#     by name when their symbol is gone. On win64 that includes the unwind
#     data of a COMDAT function (.pdata$<name>, .xdata$<name>), which so stays
#     with its own variant's copy of the function.
# Undefined symbols (memmove, the runtime's helpers) are left as they are.
#
# cmake -DCXX=<compiler> -DLINK_FLAGS=<flags, space separated> -DKIND=<elf|pe>
#       -DNM=<nm> -DOBJCOPY=<objcopy> -DOBJDUMP=<objdump> -DCODE=<code>
#       -DOBJECT_LIST=<file listing the objects, one a line>
#       -DEXPORT_LIST=<file naming the entry points to keep, one a line>
#       -DOUT=<part> -P NuqPart.cmake

macro(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0 OR _err MATCHES "warning")
    message(FATAL_ERROR "failed (${_rc}): ${ARGN}\n${_out}${_err}")
  endif()
endmacro()

file(STRINGS ${OBJECT_LIST} _objects)
file(STRINGS ${EXPORT_LIST} _exports)
separate_arguments(_flags UNIX_COMMAND "${LINK_FLAGS}")
set(_raw ${OUT}.raw.o)
set(_renamed ${OUT}.renamed.o)

if(KIND STREQUAL "elf")
  set(_groups -Wl,--force-group-allocation)
else()
  set(_groups "")
endif()
run(${CXX} ${_flags} -r -nostdlib ${_groups} -o ${_raw} ${_objects})

# The renames: entry points first, then everything else that is defined.
foreach(_e IN LISTS _exports)
  set(_is_export_${_e} 1)
endforeach()
run(${NM} --defined-only -g ${_raw})
string(REGEX MATCHALL "[^\n]+" _rows "${_out}")
set(_map "")
set(_keep "")
set(_found 0)
foreach(_row IN LISTS _rows)
  string(REGEX MATCH "^[0-9a-fA-F]* *[A-Za-z] (.+)$" _m "${_row}")
  set(_sym "${CMAKE_MATCH_1}")
  if(_sym STREQUAL "")
    continue()
  endif()
  # The plain name behind the win32 decoration (_name@bytes).
  set(_plain "${_sym}")
  if(KIND STREQUAL "pe")
    string(REGEX REPLACE "^_([A-Za-z0-9_]+)@[0-9]+$" "\\1" _plain "${_sym}")
  endif()
  if(DEFINED _is_export_${_plain})
    string(REPLACE "${_plain}" "nuq_${CODE}_${_plain}" _new "${_sym}")
    list(APPEND _keep "${_new}")
    math(EXPR _found "${_found} + 1")
  else()
    set(_new "nuq.${CODE}.${_sym}")
  endif()
  string(APPEND _map "${_sym} ${_new}\n")
endforeach()
list(LENGTH _exports _want)
if(NOT _found EQUAL _want)
  message(FATAL_ERROR "${CODE}: found ${_found} of the ${_want} entry points in its objects")
endif()

set(_sections "")
if(KIND STREQUAL "pe")
  run(${OBJDUMP} -h ${_raw})
  # Rows "  7 .text$name ...": the index is right-aligned, so from 100 on no
  # blank precedes it.
  string(REGEX MATCHALL "\n *[0-9]+ [^ \n]+\\$[^ \n]*" _rows "${_out}")
  foreach(_row IN LISTS _rows)
    string(REGEX MATCH "([^ \n]+)\\$([^ \n]*)$" _m "${_row}")
    set(_new "${CMAKE_MATCH_1}$nuq.${CODE}.${CMAKE_MATCH_2}")
    list(APPEND _sections --rename-section "${_m}=${_new}")
    string(APPEND _map "${_m} ${_new}\n")
  endforeach()
endif()

file(WRITE ${OUT}.renames "${_map}")
list(JOIN _keep "\n" _keep_text)
file(WRITE ${OUT}.keep "${_keep_text}\n")
run(${OBJCOPY} ${_sections} --redefine-syms=${OUT}.renames ${_raw} ${_renamed})
run(${OBJCOPY} --keep-global-symbols=${OUT}.keep ${_renamed} ${OUT})
file(REMOVE ${_raw} ${_renamed})
