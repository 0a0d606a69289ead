# quillon_add_resources(TARGET SCRIPT [INCLUDES dir...] [DEPENDS file...]): compiles a
# resource script with rc at build time and links the resources into TARGET. A script
# error fails the build with the script's file and line. The platform's Windows headers
# are on the include path; INCLUDES adds folders where the script's headers and image
# files are found, DEPENDS the files made at build time that it reads.
function(quillon_add_resources target script)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(script_name ${script} NAME_WE)
  get_filename_component(script_dir ${script_path} DIRECTORY)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_resources.cpp)
  set(include_args -I ${CMAKE_SOURCE_DIR}/platform/include)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND include_args -I ${dir})
  endforeach()
  # Every file next to the script may be read (headers, icons, bitmaps).
  file(GLOB_RECURSE script_inputs CONFIGURE_DEPENDS ${script_dir}/*)
  add_custom_command(
    OUTPUT ${output}
    COMMAND $<TARGET_FILE:quillon_rc> ${include_args} ${script_path} ${output}
    DEPENDS quillon_rc ${script_path} ${script_inputs} ${ARG_DEPENDS}
    COMMENT "Compiling resources ${script_name}.rc"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_link_libraries(${target} PRIVATE user32)
endfunction()
