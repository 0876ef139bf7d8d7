# The libFuzzer targets (fuzz/*_fuzz.cpp), built with -DVELK_FUZZ=ON and clang. Every layer
# is instrumented for coverage and built with AddressSanitizer and UndefinedBehaviorSanitizer,
# so that a memory fault or undefined behaviour found stops the fuzzer with the input.
if(NOT VELK_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

set(VELK_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
foreach(layer ${VELK_LAYERS})
  target_compile_options(${layer} PRIVATE -fsanitize=fuzzer-no-link ${VELK_FUZZ_SANITIZERS})
  target_link_options(${layer} INTERFACE -fsanitize=fuzzer-no-link -fsanitize=address,undefined)
endforeach()

file(GLOB VELK_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/*_fuzz.cpp)
foreach(source ${VELK_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${VELK_FUZZ_SANITIZERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE velk_core velk_headless)
endforeach()
