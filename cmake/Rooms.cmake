# The program's libraries are rooms: one folder, one static library, and the
# rooms below it that it uses. A room can only use rooms declared before it,
# so no two rooms use each other; and at the end of the configuration every
# quoted #include of a room's own files is looked up among the rooms' headers:
# one that belongs to a room it does not use (directly or through the rooms
# it uses) stops the configuration with the line that says so.
#
# quorvel_room(NAME [MODULE]   MODULE: a module loaded at run time, which no room uses
#   SOURCES file.cpp...      the library's sources, in this folder or below
#   [USES room...]           rooms below it, whose headers it may include
#   [LINKS target...]        other libraries its headers need (Qt, say)
#   [PRIVATE_LINKS target...] libraries only its sources need)

define_property(GLOBAL PROPERTY QUORVEL_ROOMS BRIEF_DOCS "The rooms, in the order declared"
  FULL_DOCS "Every library made by quorvel_room")

function(quorvel_room name)
  cmake_parse_arguments(PARSE_ARGV 1 room "MODULE" "" "SOURCES;USES;LINKS;PRIVATE_LINKS")
  get_property(rooms GLOBAL PROPERTY QUORVEL_ROOMS)
  set(reach ${name})
  foreach(used ${room_USES})
    if(NOT used IN_LIST rooms)
      message(FATAL_ERROR "${name} uses ${used}, which is not a room declared before it: "
        "a room uses only the rooms below it")
    endif()
    get_property(below GLOBAL PROPERTY QUORVEL_ROOM_REACH_${used})
    list(APPEND reach ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)

  if(room_MODULE)
    add_library(${name} MODULE ${room_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${room_USES} ${room_LINKS} ${room_PRIVATE_LINKS})
  else()
    add_library(${name} STATIC ${room_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${room_USES} ${room_LINKS} PRIVATE ${room_PRIVATE_LINKS})
  endif()

  file(GLOB files LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file ${files})
    get_filename_component(header ${file} NAME)
    if(header MATCHES "\\.h$")
      get_property(owner GLOBAL PROPERTY QUORVEL_HEADER_${header})
      if(owner)
        message(FATAL_ERROR "${header} is a header of ${owner} and of ${name}: "
          "a bare #include must name one file")
      endif()
      set_property(GLOBAL PROPERTY QUORVEL_HEADER_${header} ${name})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QUORVEL_ROOM_FILES_${name} ${files})
  set_property(GLOBAL PROPERTY QUORVEL_ROOM_REACH_${name} ${reach})
  set_property(GLOBAL APPEND PROPERTY QUORVEL_CHECKED_ROOMS ${name})
  if(NOT room_MODULE)
    set_property(GLOBAL APPEND PROPERTY QUORVEL_ROOMS ${name})
  endif()
endfunction()

# Every room's includes against the rooms it reaches.
function(quorvel_check_rooms)
  get_property(rooms GLOBAL PROPERTY QUORVEL_CHECKED_ROOMS)
  foreach(room ${rooms})
    get_property(files GLOBAL PROPERTY QUORVEL_ROOM_FILES_${room})
    get_property(reach GLOBAL PROPERTY QUORVEL_ROOM_REACH_${room})
    foreach(file ${files})
      file(STRINGS ${file} includes REGEX "^#include \"[^\"]+\"")
      foreach(include ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${include}")
        get_property(owner GLOBAL PROPERTY QUORVEL_HEADER_${header})
        if(owner AND NOT owner IN_LIST reach)
          file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
          message(FATAL_ERROR "${shown} includes ${header} of ${owner}, a room that ${room} "
            "does not use: an arrow may only point down, towards scoring/")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quorvel_check_rooms)
