# bench_conti runs against the virtual controller.
if(TARGET bench_conti AND TARGET paxsim_core)
  target_link_libraries(bench_conti PRIVATE paxsim_core)
endif()
