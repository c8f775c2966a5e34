# The factory library: the "System" folder of example filters, their library structure and thumbnails, written at
# build time into the programs' "Resources" folder; the program copies it into a new user's library folder.

# The writer renders the thumbnails the way the browser does, so it links the application library.
add_executable(pvn-make-factory-library "${PROJECT_SOURCE_DIR}/resources/tools/MakeFactoryLibrary.cpp"
               "${PROJECT_SOURCE_DIR}/tests/support/TestProgramHooks.cpp")
parvane_target_settings(pvn-make-factory-library)
target_link_libraries(pvn-make-factory-library PRIVATE Application)

set(parvane_factory_manifest "${PROJECT_SOURCE_DIR}/resources/FactoryLibrary/Manifest.txt")
set(parvane_factory_system "${parvane_program_dir}/Resources/System")
# The picture of every shipped thumbnail, for a person to look at, one of every filter's presets beside it, and each
# filter's strip of presets with their names for the gallery (scripts/update-gallery.sh).
set(parvane_factory_contact_sheet "${PROJECT_BINARY_DIR}/FactoryLibraryThumbnails.png")
set(parvane_factory_presets "${PROJECT_BINARY_DIR}/FactoryLibraryPresets")
file(GLOB_RECURSE parvane_factory_examples CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/examples/filters/*.pvxml")

# Rerun when the writer, the manifest, an example filter or a resource the thumbnails use changes.
add_custom_command(
  OUTPUT "${parvane_factory_system}/Version" "${parvane_factory_system}/LibraryStructure.xml"
         "${parvane_factory_contact_sheet}" "${parvane_factory_presets}/presets.txt"
  COMMAND pvn-make-factory-library "${parvane_factory_manifest}" "${PROJECT_SOURCE_DIR}/examples/filters"
          "${parvane_program_dir}" "${parvane_factory_contact_sheet}" "${parvane_factory_presets}"
  DEPENDS pvn-make-factory-library pvn-curve-presets pvn-preview-files pvn-factory-environments
          "${parvane_factory_manifest}" ${parvane_factory_examples}
  COMMENT "Writing the factory library"
  VERBATIM)
add_custom_target(pvn-factory-library ALL DEPENDS "${parvane_factory_system}/Version")
add_dependencies(parvane pvn-factory-library)

install(DIRECTORY "${parvane_factory_system}" DESTINATION bin/Resources)

# Writes the controls and presets of resources/FactoryLibrary/Controls/*.txt into the example filters, run by hand
# after a table changes: pvn-factory-controls write resources/FactoryLibrary/Controls examples/filters
# <program folder>/Resources. Its "check" mode is the test that the examples follow their tables.
add_executable(pvn-factory-controls "${PROJECT_SOURCE_DIR}/resources/tools/MakeFactoryControls.cpp"
               "${PROJECT_SOURCE_DIR}/tests/support/TestProgramHooks.cpp")
parvane_target_settings(pvn-factory-controls)
target_link_libraries(pvn-factory-controls PRIVATE PVNLibComponents_all PVNLibFilters)
