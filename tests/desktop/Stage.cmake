# Installs the build into a fresh folder, laid out as the Debian package lays
# it out under /usr. Run with -DBUILD=<build folder> -DSTAGE=<folder> -DCONFIG=<configuration>.
file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
          "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr --config "${CONFIG}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installing into ${STAGE} failed: ${result}")
endif()
