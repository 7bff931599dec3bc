# Fails when the executables of a build take more room than LIMIT_MB
# megabytes together. Some two hundred test executables link the same
# libraries: with the debug information copied into each of them a build
# fills over ten gigabytes and a machine's disk runs out before the build
# ends. Run with -DBIN_DIR=<the build's bin/> -DLIMIT_MB=<n>.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${BIN_DIR}/*")
set(total_kb 0)
set(largest_kb 0)
set(largest "")
foreach(path IN LISTS files)
    if(IS_SYMLINK "${path}")
        continue()
    endif()
    file(SIZE "${path}" bytes)
    math(EXPR kb "${bytes} / 1024")
    math(EXPR total_kb "${total_kb} + ${kb}")
    if(kb GREATER largest_kb)
        set(largest_kb ${kb})
        set(largest "${path}")
    endif()
endforeach()
math(EXPR total_mb "${total_kb} / 1024")
math(EXPR largest_mb "${largest_kb} / 1024")
message(STATUS "${total_mb} MB in ${BIN_DIR}; the largest file ${largest_mb} MB: ${largest}")
if(total_mb GREATER LIMIT_MB)
    message(FATAL_ERROR "the build's executables take ${total_mb} MB, more than ${LIMIT_MB} MB")
endif()
