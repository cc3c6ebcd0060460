# quorvel_add_fuzz_target(NAME SOURCE CORPUS LIBRARY)
# With QUORVEL_FUZZ the target is a libFuzzer program (see `make fuzz`);
# otherwise it is built with a small driver that replays its corpus, which
# runs as a test, so every kept crash input stays a regression case.
function(quorvel_add_fuzz_target name source corpus library)
  if(QUORVEL_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${source} ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
    add_test(NAME fuzz_corpus_${name} COMMAND fuzz_${name} ${corpus})
  endif()
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz)
  target_link_libraries(fuzz_${name} PRIVATE ${library})
endfunction()
