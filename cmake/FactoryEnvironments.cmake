# The factory lighting environments and area lights: generated at build time into the renderer's "Environments" folder.

# The generator: procedural environments integrated into their specular bands and written through the
# environment storage itself.
add_executable(pvn-make-environments "${PROJECT_SOURCE_DIR}/resources/tools/MakeEnvironments.cpp"
               "${PROJECT_SOURCE_DIR}/tests/support/TestProgramHooks.cpp")
parvane_target_settings(pvn-make-environments)
target_link_libraries(pvn-make-environments PRIVATE PVNLibGraph)

set(parvane_environments_dir "${parvane_renderer_dir}/Environments")

set(parvane_factory_environments
  "${parvane_environments_dir}/Church.pvenv"
  "${parvane_environments_dir}/Sky.pvenv"
  "${parvane_environments_dir}/Studio.pvenv"
  "${parvane_environments_dir}/Light10_PV2_FACTORY_AREA_LIGHT.pvlight"
  "${parvane_environments_dir}/Light30_PV2_FACTORY_AREA_LIGHT.pvlight"
  "${parvane_environments_dir}/Light60_PV2_FACTORY_AREA_LIGHT.pvlight"
  "${parvane_environments_dir}/Light90_PV2_FACTORY_AREA_LIGHT.pvlight"
  "${parvane_environments_dir}/Light180_PV2_FACTORY_AREA_LIGHT.pvlight")

# Rerun only when the generator changes (DEPENDS on the executable target covers its rebuilds).
add_custom_command(
  OUTPUT ${parvane_factory_environments}
  COMMAND pvn-make-environments "${parvane_environments_dir}"
  DEPENDS pvn-make-environments
  COMMENT "Generating the factory environments and area lights"
  VERBATIM)
add_custom_target(pvn-factory-environments ALL DEPENDS ${parvane_factory_environments})
# The renderer is never built without them, so whatever runs it finds them next to it.
add_dependencies(pvn-cmdrenderer pvn-factory-environments)

install(FILES ${parvane_factory_environments} DESTINATION bin/Environments)
