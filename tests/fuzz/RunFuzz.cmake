# Runs one fuzz target for RUNS inputs, starting from the corpus folders in
# CORPORA ("|"-separated; missing ones are left out, with a note), with the
# tokens in DICTIONARY when one is given. New inputs
# go to WORK, emptied first, so that no source folder is ever written to and
# every run starts alike.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" corpora "${CORPORA}")
set(present "")
foreach(folder IN LISTS corpora)
  if(IS_DIRECTORY ${folder})
    list(APPEND present ${folder})
  else()
    message(STATUS "corpus folder not found, left out: ${folder}")
  endif()
endforeach()
set(dictionary "")
if(DICTIONARY)
  set(dictionary -dict=${DICTIONARY})
endif()
execute_process(COMMAND ${FUZZER} -runs=${RUNS} ${dictionary} -seed=1 -max_len=65536 -rss_limit_mb=3072 -timeout=60
                        -artifact_prefix=${WORK}/ ${WORK} ${present}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input that shows it is in ${WORK}")
endif()
