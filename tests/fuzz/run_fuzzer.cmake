# Runs a fuzzer for a bounded time over a fresh copy of its seed corpus.
#   FUZZER      the fuzzer executable
#   SEEDS       the checked-in seed corpus (read only)
#   DICTIONARY  the fuzzer's dictionary
#   WORK        a directory of the build for the copy and any crash inputs
#   SECONDS     how long to fuzz
#   MAX_LEN     the longest input in bytes (8192 when not given)
# Fails when the fuzzer reports a crash, a leak, a time-out or too much memory.
# A longer run by hand, from the source directory after a sanitize build:
#   cmake -DFUZZER=$PWD/build/sanitize/tests/fuzz/reply_fuzzer -DSEEDS=$PWD/tests/fuzz/corpus \
#         -DDICTIONARY=$PWD/tests/fuzz/reply.dict -DWORK=$PWD/build/sanitize/fuzz-by-hand \
#         -DSECONDS=3600 -DMAX_LEN=5120 -P tests/fuzz/run_fuzzer.cmake

foreach(name FUZZER SEEDS DICTIONARY WORK SECONDS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "run_fuzzer.cmake: ${name} is not set")
  endif()
endforeach()
if(NOT DEFINED MAX_LEN)
  set(MAX_LEN 8192)
endif()

file(REMOVE_RECURSE ${WORK}/corpus)
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)

# The slower an input runs, the fewer turns it gets: the time goes into many
# inputs, not into a few slow ones.
execute_process(
  COMMAND ${FUZZER}
    -max_total_time=${SECONDS}
    -rss_limit_mb=2048
    -timeout=25
    -max_len=${MAX_LEN}
    -use_value_profile=1
    -entropic_scale_per_exec_time=1
    -print_final_stats=1
    -dict=${DICTIONARY}
    -artifact_prefix=${WORK}/artifacts/
    ${WORK}/corpus
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer stopped with ${result}; the input is in ${WORK}/artifacts")
endif()
