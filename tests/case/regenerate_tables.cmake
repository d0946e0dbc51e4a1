# Regenerates the case table from the Unicode character database and fails
# when the committed table differs.
execute_process(COMMAND ${GEN} ${UCD}/UnicodeData.txt ${UCD}/DerivedAge.txt
                        ${TABLES}/case_fixups.txt ${OUT}
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the case table generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${TABLES}/case_props_data.cpp
                RESULT_VARIABLE _diff)
if(NOT _diff EQUAL 0)
  message(FATAL_ERROR "src/case/tables/case_props_data.cpp differs from the generator's output ${OUT}")
endif()
