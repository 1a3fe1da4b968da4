# bench_console runs `paxctl serve` against the virtual controller (Python, standard library):
# `cmake --build build --target bench_console`.
find_program(PAX_BENCH_PYTHON python3 HINTS /usr/bin NO_DEFAULT_PATH)
if(PAX_BENCH_PYTHON AND TARGET paxctl AND TARGET paxsim)
  add_custom_target(bench_console
    COMMAND ${PAX_BENCH_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/console.py --paxsim $<TARGET_FILE:paxsim>
            --paxctl $<TARGET_FILE:paxctl>
    DEPENDS paxctl paxsim USES_TERMINAL)
endif()
