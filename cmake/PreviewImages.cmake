# The standard preview pictures: generated at build time into the renderer's "Previews" folder.
# The generator takes its file names from the standard image table itself, so it compiles those sources (the
# pictures and their lookups) instead of linking the whole PVNCommon and PVNLibFilters libraries (and is
# rebuilt, and rerun, only when one changes).
add_executable(pvn-preview-images
  "${PROJECT_SOURCE_DIR}/resources/tools/MakePreviewImages.cpp"
  "${PROJECT_SOURCE_DIR}/PVN/Source/PVNCommon/StandardImages.cpp"
  "${PROJECT_SOURCE_DIR}/PVN/Source/PVNLib/Filters/StandardImages.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/TestProgramHooks.cpp")
parvane_target_settings(pvn-preview-images)
target_link_libraries(pvn-preview-images PRIVATE Zelk_Graphics)

# Every file the table names: per picture (number and display name) the two source images and, for each
# of the four renditions, the opaque image, the transparent image and the shared mask.
set(parvane_previews_files "")
foreach(picture 1Lifesaver 2Garlic 36Milkshake 3Kingfisher 4Ladybug 5Lionfish 6Tree 7Window)
  list(APPEND parvane_previews_files
    "${parvane_renderer_dir}/Previews/StandardImageOpaque${picture}.tga"
    "${parvane_renderer_dir}/Previews/StandardImageTransparent${picture}.tga")
  foreach(rendition PresetThumbnail FilterThumbnail FilterLibraryPreview DownloadFormPreview)
    list(APPEND parvane_previews_files
      "${parvane_renderer_dir}/Previews/${rendition}Opaque${picture}.bmp"
      "${parvane_renderer_dir}/Previews/${rendition}Transparent${picture}.tga"
      "${parvane_renderer_dir}/Previews/${rendition}Mask${picture}.bmp")
  endforeach()
endforeach()

add_custom_command(OUTPUT ${parvane_previews_files}
  COMMAND pvn-preview-images "${parvane_renderer_dir}"
  DEPENDS pvn-preview-images
  COMMENT "Drawing the standard preview pictures"
  VERBATIM)
add_custom_target(pvn-preview-files DEPENDS ${parvane_previews_files})
add_dependencies(pvn-cmdrenderer pvn-preview-files)

install(FILES ${parvane_previews_files} DESTINATION bin/Previews)
