# Fills the bash completion's template with the request's, the place's and the run's options and
# their values as the program lists them:  cmake -DDAON=… -DIN=… -DOUT=… -P completion.cmake
execute_process(COMMAND ${DAON} --complete-words request OUTPUT_VARIABLE REQUEST_OPTIONS
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DAON} --complete-words place OUTPUT_VARIABLE PLACE_OPTIONS
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DAON} --complete-words run OUTPUT_VARIABLE RUN_OPTIONS
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DAON} --complete-words free OUTPUT_VARIABLE free
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE " " " | " FREE_OPTIONS "${free}")
execute_process(COMMAND ${DAON} --complete-words values OUTPUT_VARIABLE values
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${values}")
set(CODE_VALUES "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([^ ]+) (.*)$" _ "${line}")
  string(APPEND CODE_VALUES
         "    ${CMAKE_MATCH_1}) COMPREPLY=($(compgen -W \"${CMAKE_MATCH_2}\" -- \"$cur\")); return ;;\n")
endforeach()
string(REGEX REPLACE "\n$" "" CODE_VALUES "${CODE_VALUES}")
configure_file(${IN} ${OUT} @ONLY)
