# bench_soak runs against the in-process virtual controller.
if(TARGET bench_soak)
  target_link_libraries(bench_soak PRIVATE paxsim_core)
endif()
