# Every target of ours gets the same strict warnings; third-party code does not.
function(lexicard_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(LEXICARD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Test code: gtest's assertion macros expand to if/else and trip
# -Wdangling-else inside an unbraced if.
function(lexicard_test_warnings target)
  lexicard_warnings(${target})
  target_compile_options(${target} PRIVATE -Wno-dangling-else)
endfunction()
