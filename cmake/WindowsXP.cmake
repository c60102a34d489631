# target_runs_on_xp(TARGET): the module starts on Windows XP SP3 and later.
# The program and the shipped plug-ins are single-threaded, so they are linked
# by the win32-thread-model driver (see link-win32-threads), while GoogleTest
# keeps the posix one; and the PE header asks for Windows 5.1 (XP), not 4.0.
# A Windows host's MinGW-w64 has one driver only: its modules need Vista.
function(target_runs_on_xp target)
    if(NOT CMAKE_HOST_WIN32)
        set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK ${PROJECT_SOURCE_DIR}/cmake/link-win32-threads)
    endif()
    target_link_options(${target} PRIVATE
        -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,1
        -Wl,--major-os-version,5 -Wl,--minor-os-version,1)
endfunction()
