# add_susie_module(TARGET OUTPUT_NAME SUFFIX DIRECTORY SOURCES...)
# A DLL named OUTPUT_NAME+SUFFIX in DIRECTORY whose stdcall exports carry
# their plain names, as Susie hosts look them up (no @n). Like the program,
# it runs on Windows XP.
function(add_susie_module target output suffix directory)
    add_library(${target} SHARED ${ARGN})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${output} PREFIX "" SUFFIX ${suffix}
        RUNTIME_OUTPUT_DIRECTORY ${directory}
        # Import libraries stay out of the folders that hosts search.
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/implib)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    target_runs_on_xp(${target})
endfunction()
