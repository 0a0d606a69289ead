# The program's layering rule: the libraries of the system's operations, and the
# command-line companion built on them, never link window code, so quillonctl runs
# without the window system. quillon_forbid_window_code(TARGET...) walks each target's
# whole link closure (its own and its interface link libraries, recursively) once every
# directory has been read, and stops the configure with the chain that brings a window
# library in. The include side of the rule is checked by scripts/lint.
include_guard(GLOBAL)

# The chain "a -> b -> user32" by which target links a window library (a window module
# of the platform or the program's own window side), or empty.
function(quillon_window_code_chain target result)
  set(window_libraries
      "^(user32|gdi32|shell32|comctl32|comdlg32|uxtheme|mfc|quillon_ui|quillon_shell|quillon_res|quillon_[a-z]+_dialogs)$")
  set(queue ${target})
  set(seen ${target})
  set("chain_${target}" ${target})
  while(queue)
    list(POP_FRONT queue current)
    set(links "")
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(item IN LISTS links)
      # A static library's private links reach its users as $<LINK_ONLY:name>; the
      # ::@ entries mark links made from another directory.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^::@" OR item MATCHES "^\\$<")
        continue()
      endif()
      if(item MATCHES "${window_libraries}")
        set(${result} "${chain_${current}} -> ${item}" PARENT_SCOPE)
        return()
      endif()
      if(TARGET ${item} AND NOT item IN_LIST seen)
        list(APPEND seen ${item})
        list(APPEND queue ${item})
        set("chain_${item}" "${chain_${current}} -> ${item}")
      endif()
    endforeach()
  endwhile()
  set(${result} "" PARENT_SCOPE)
endfunction()

function(quillon_check_window_free target)
  quillon_window_code_chain(${target} chain)
  if(chain)
    message(FATAL_ERROR "${target} links window code (${chain}); the operations and "
                        "quillonctl must stay free of the window system")
  endif()
endfunction()

function(quillon_forbid_window_code)
  foreach(target IN LISTS ARGN)
    # A deferred call reads its arguments when it runs, so the name goes in as text.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] \
                              CALL quillon_check_window_free [[${target}]])")
  endforeach()
endfunction()
