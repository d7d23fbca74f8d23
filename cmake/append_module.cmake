# Appends MOD to EXE when the module exists.
if(EXISTS ${MOD})
  # Binary-safe append through the shell's cat; CMake's own file(APPEND) writes text.
  execute_process(COMMAND sh -c "cat \"$1\" >> \"$0\"" ${EXE} ${MOD} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not append ${MOD} to ${EXE}")
  endif()
endif()
