# One static library per folder; every .cpp of the folder belongs to it.
function(unchained_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
endfunction()

# A folder of links in the build tree through which a layer sees exactly its own headers and
# those of the layers below it, spelled root-relative as everywhere ("core/state.h").
function(unchained_include_root layer out)
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(REMOVE_RECURSE ${root})
  foreach(seen ${layer} ${UNCHAINED_LAYER_BELOW_${layer}})
    unchained_layer_files(${seen} files)
    foreach(f ${files})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      if(rel MATCHES "\\.h$")
        get_filename_component(dir ${root}/${rel} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${f} ${root}/${rel} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# One library per layer of the demo, on its own include root; it links the layers it names.
function(unchained_layer_library layer name)
  unchained_layer_files(${layer} files)
  set(sources)
  foreach(f ${files})
    if(f MATCHES "\\.cpp$")
      list(APPEND sources ${f})
    endif()
  endforeach()
  unchained_include_root(${layer} root)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PRIVATE ${root})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# data/*.bin become byte arrays named after the file: data/pictures.bin -> pictures_bin_data.
function(unchained_embed_data)
  file(GLOB blobs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.bin)
  foreach(blob ${blobs})
    get_filename_component(stem ${blob} NAME_WE)
    set(out ${CMAKE_BINARY_DIR}/embedded/${stem}_bin.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${blob} -DOUT=${out} -DNAME=${stem}_bin_data
              -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
      DEPENDS ${blob} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake)
    target_sources(unchained_data PRIVATE ${out})
  endforeach()
endfunction()

# The music module rides behind the executable's load image; the main line finds it by the
# file's length. Appended after every link, so the file always ends with exactly one copy.
function(unchained_append_module target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DMOD=${CMAKE_SOURCE_DIR}/data/music.mod
            -P ${CMAKE_SOURCE_DIR}/cmake/append_module.cmake
    VERBATIM)
  # A new module relinks the program, so the file never keeps an old one behind it.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/data/music.mod)
endfunction()

function(unchained_tools)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir})
      file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(sources)
        get_filename_component(name ${dir} NAME)
        add_executable(make_${name} ${sources})
        set_property(GLOBAL APPEND PROPERTY UNCHAINED_TOOLS make_${name})
        target_link_libraries(make_${name} PRIVATE unchained_demo unchained_host_common)
      endif()
    endif()
  endforeach()
endfunction()

# tests/<folder>/*.cpp -> one GoogleTest binary test_<folder>.
function(unchained_tests)
  get_property(UNCHAINED_TOOL_TARGETS GLOBAL PROPERTY UNCHAINED_TOOLS)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir})
      file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
      if(sources)
        get_filename_component(name ${dir} NAME)
        add_executable(test_${name} ${sources})
        target_link_libraries(test_${name} PRIVATE unchained_demo unchained_host_common
                              GTest::gtest GTest::gtest_main)
        target_compile_definitions(test_${name} PRIVATE
          UNCHAINED_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
          UNCHAINED_BINARY_DIR="${CMAKE_BINARY_DIR}")
        # Whole-show and regeneration tests run the recorder and the generators.
        if(UNCHAINED_TEST_DEPENDENCIES)
          add_dependencies(test_${name} unchained-record unchained unchained-mod)
          foreach(tool ${UNCHAINED_TOOL_TARGETS})
            add_dependencies(test_${name} ${tool})
          endforeach()
        endif()
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900)
      endif()
    endif()
  endforeach()
endfunction()

# bench/*.cpp -> one Google Benchmark program each.
function(unchained_benchmarks)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(bench_${name} ${source})
    target_link_libraries(bench_${name} PRIVATE unchained_demo unchained_host_common benchmark::benchmark)
    target_compile_definitions(bench_${name} PRIVATE UNCHAINED_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                               UNCHAINED_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

# fuzz/*.cpp -> one libFuzzer program each, with AddressSanitizer and UBSan.
function(unchained_fuzzers)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(fuzz_${name} ${source})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE unchained_demo unchained_host_common)
  endforeach()
endfunction()
