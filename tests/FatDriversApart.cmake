# The card's own FAT driver (platform/host/cardfat/) and the FAT engine
# (fat/) are two implementations of one format with near-twin names
# (FatVolume and FATVolume, FatTable and FATTable): neither may include the
# other's headers or link the other's library, so that a name always says
# which one it is. Run as a script:
#   cmake -DSOURCE_DIR=<tree> -DENGINE_LINKS=<list> -DDRIVER_LINKS=<list> -P FatDriversApart.cmake
# where the lists are the libraries that the engine and the driver link,
# directly or through others. Every breach is named by file and line.
cmake_minimum_required(VERSION 3.25)
set(ENGINE_LIBRARY klemmick_fat)
set(DRIVER_LIBRARY klemmick_host_cardfat)
set(BREACHES 0)

# Reports each line of the files in FOLDER that includes a header below
# FORBIDDEN.
function(check_includes FOLDER FORBIDDEN)
  file(GLOB FILES ${SOURCE_DIR}/${FOLDER}/*.h ${SOURCE_DIR}/${FOLDER}/*.cpp)
  foreach(FILE IN LISTS FILES)
    file(STRINGS ${FILE} LINES)
    set(NUMBER 0)
    foreach(LINE IN LISTS LINES)
      math(EXPR NUMBER "${NUMBER} + 1")
      if(LINE MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]${FORBIDDEN}")
        file(RELATIVE_PATH SHOWN ${SOURCE_DIR} ${FILE})
        message(SEND_ERROR "${SHOWN}:${NUMBER}: includes ${FORBIDDEN}, the other FAT implementation: ${LINE}")
        math(EXPR BREACHES "${BREACHES} + 1")
      endif()
    endforeach()
  endforeach()
  set(BREACHES ${BREACHES} PARENT_SCOPE)
endfunction()

check_includes(fat platform/host/cardfat/)
check_includes(platform/host/cardfat fat/)
if(DRIVER_LIBRARY IN_LIST ENGINE_LINKS)
  message(SEND_ERROR "${ENGINE_LIBRARY} links ${DRIVER_LIBRARY}, the card's FAT driver")
  math(EXPR BREACHES "${BREACHES} + 1")
endif()
if(ENGINE_LIBRARY IN_LIST DRIVER_LINKS)
  message(SEND_ERROR "${DRIVER_LIBRARY} links ${ENGINE_LIBRARY}, the FAT engine")
  math(EXPR BREACHES "${BREACHES} + 1")
endif()
if(BREACHES GREATER 0)
  message(FATAL_ERROR "The card's FAT driver and the FAT engine name each other ${BREACHES} time(s)")
endif()
