# Command groups stand side by side: a file of src/commands/<group>/ may include its own
# group's headers, those of src/commands/common/ and the list of tables, never another
# group's. What two groups need lives in common/ or in a lower layer.
# Usage: cmake -DDIR=<src/commands> -DSTAMP=<file> -P check_command_groups.cmake
file(GLOB groups LIST_DIRECTORIES true RELATIVE ${DIR} ${DIR}/*)
set(offences "")
foreach(group ${groups})
  if(NOT IS_DIRECTORY ${DIR}/${group})
    continue()
  endif()
  file(GLOB_RECURSE files ${DIR}/${group}/*.h ${DIR}/${group}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"commands/")
    foreach(line ${includes})
      string(REGEX REPLACE ".*\"commands/([^\"]*)\".*" "\\1" target "${line}")
      if(target STREQUAL "command_tables.h" OR target MATCHES "^(${group}|common)/")
        continue()
      endif()
      file(RELATIVE_PATH shown ${DIR} ${file})
      list(APPEND offences "  commands/${shown} includes commands/${target}")
    endforeach()
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "A command group includes another group's files (move what they share to "
                      "src/commands/common/ or a lower layer):\n${text}")
endif()
file(TOUCH ${STAMP})
