# bench_paramfile runs against the virtual controller in-process.
if(TARGET bench_paramfile AND TARGET paxsim_core)
  target_link_libraries(bench_paramfile PRIVATE paxsim_core)
elseif(TARGET bench_paramfile)
  set_target_properties(bench_paramfile PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
