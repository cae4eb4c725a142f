# Runs the program once on the answers in INPUT, in a fresh folder, and
# writes a C++ source that holds every byte it wrote: its console output
# and its seven result files. The I/O floor program writes them again.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${PROGRAM} INPUT_FILE ${INPUT} OUTPUT_FILE ${WORK}/console WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the run for the I/O floor failed: ${result}")
endif()

function(bytes_of path out)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," list "${hex}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

set(source "// Made by embed_run.cmake from one run of the program.\n#include \"bench/io_floor.h\"\n\n")
bytes_of(${WORK}/console console)
string(APPEND source "const char kConsole[] = {${console}};\nconst unsigned long kConsoleSize = sizeof kConsole;\n")
set(index 0)
set(files "")
foreach(extension Eax Etr nta nat ntt Gtt Gat)
  bytes_of(${WORK}/bench.${extension} content)
  string(APPEND source "static const char kFile${index}[] = {${content}};\n")
  string(APPEND files "    {\"bench.${extension}\", kFile${index}, sizeof kFile${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "const ResultFileBytes kResultFiles[7] = {\n${files}};\n")
file(WRITE ${OUTPUT} "${source}")
