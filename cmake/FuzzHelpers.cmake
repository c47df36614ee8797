# Fuzz targets. Each target is one LLVMFuzzerTestOneInput. With OMBRIX_BUILD_FUZZ (clang, best
# with OMBRIX_SANITIZE) it links libFuzzer and fuzzes; otherwise it links a small replay driver,
# and CTest replays the kept inputs (found faults and seeds) through it on every test run.
#   ombrix_add_fuzz_target(NAME name SOURCES src... [LIBRARIES lib...] [FIXTURES dir...])

# The fuzzer is guided by the coverage of the code under test, so everything built is
# instrumented, not only the targets.
if(OMBRIX_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(ombrix_add_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;FIXTURES" ${ARGN})
  if(OMBRIX_BUILD_FUZZ)
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${ARG_NAME} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES})
  if(ARG_FIXTURES AND NOT OMBRIX_BUILD_FUZZ)
    add_test(NAME fuzz_replay.${ARG_NAME} COMMAND ${ARG_NAME} ${ARG_FIXTURES})
  endif()
endfunction()
