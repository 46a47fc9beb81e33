# libFuzzer targets, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/fuzz configures build-fuzz/ with clang++-16).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "HOURBOOK_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++-16")
endif()
if(HOURBOOK_SANITIZE)
  message(FATAL_ERROR "HOURBOOK_FUZZ brings its own sanitizers; leave HOURBOOK_SANITIZE off")
endif()

# Every library gets coverage feedback; only the targets link libFuzzer's main.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# libstdc++ 12 offers std::expected only when __cpp_concepts is 202002; clang
# before 19 implements what it needs but still announces 201907.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L)
endif()

# hourbook_fuzz(<name> LIBS <libs...>): builds fuzz/<name>.cpp into the
# libFuzzer executable <name>_fuzz.
function(hourbook_fuzz name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name}_fuzz ${name}.cpp)
  target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
endfunction()
