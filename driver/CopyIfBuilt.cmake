# Run at build time (cmake -P): copies the file SOURCE into the folder DESTINATION when
# SOURCE exists and the copy there differs; does nothing while SOURCE has not been built.
if(EXISTS "${SOURCE}")
  get_filename_component(name "${SOURCE}" NAME)
  file(COPY_FILE "${SOURCE}" "${DESTINATION}/${name}" ONLY_IF_DIFFERENT)
endif()
