# The shipped Linux library finds its neighbours beside itself and nowhere else:
#   cmake -DREADELF=<readelf> -DLIBRARY=<file> -P search_path.cmake
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" entries "${dynamic}")
if(NOT entries MATCHES "^\\(RUNPATH\\) +Library runpath: \\[\\$ORIGIN\\]$")
  message(FATAL_ERROR "search path of ${LIBRARY}: '${entries}', expected a RUNPATH of $ORIGIN alone")
endif()
