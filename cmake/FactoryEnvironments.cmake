# The factory lighting environments and area lights: generated at build time into the renderer's "Environments" folder.
