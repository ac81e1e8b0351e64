# CT-e XML generation benchmark.
add_executable(bench_cte_xml
  "${CMAKE_CURRENT_LIST_DIR}/bench_cte_xml.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/../tests/engine/ctefixtures.cpp")
target_include_directories(bench_cte_xml PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_cte_xml PRIVATE obrantel_engine_cte_model benchmark::benchmark)
obrantel_warnings(bench_cte_xml)
