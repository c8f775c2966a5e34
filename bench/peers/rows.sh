# The rows of bench/peers.sh: one function per row (see "Adding a row" there), the lists of rows, and the
# settings and helper programs they share. Sourced by bench/peers.sh, which defines row, ours, peer and loop.

# PNG rows: RGB without alpha, compressed with zlib level 9 (our default, "BEST") over rows filtered adaptively
# (each row with the filter whose bytes sum smallest, as libpng chooses): libvips "compression=9,filter=all",
# GEGL "compression=9" (libpng's adaptive filtering by default), ImageMagick "-quality 95" (level 9, adaptive
# filters); G'MIC has no setting and writes at zlib's default level with libpng's default filtering.
png_level9=(-quality 95)
row_png16() {
  row "load 16-bit PNG, save 16-bit PNG" png 0.00005
  ours image ImagePassThrough.pvxml PNG \
    '<BitDepth value="16"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips copy @IN@ "@OUT@[compression=9,filter=all]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer gmic gmic -v - @IN@ -o @OUT@
  peer magick "$magick" @IN@ "${png_level9[@]}" @OUT@
}

# The 16-bit samples become 8-bit ones: G'MIC keeps them as numbers up to 65535, so it divides by 257.
row_bmp() {
  row "load 16-bit PNG, save 24-bit BMP" bmp 0.0040
  ours image ImagePassThrough.pvxml BMP '<BitDepth value="24"/>'
  peer vips vips copy @IN@ @OUT@
  peer gmic gmic -v - @IN@ div 257 round -o @OUT@
  peer magick "$magick" @IN@ @OUT@
}

# Our writer puts the top row first and says so in the header; ImageMagick 6 does the same only when told the
# orientation (by default it writes the top row first under a header that says bottom row first). G'MIC 2.9
# writes this picture's TGA as zeros, so it has no cell here. libvips and GEGL write no TGA.
row_tga() {
  row "load 16-bit PNG, save 24-bit TGA" tga 0.0040
  ours image ImagePassThrough.pvxml TGA '<BitDepth value="24"/>'
  peer magick "$magick" @IN@ -orient TopLeft @OUT@
}

# The flat colour example's orange (255, 128, 0), saved as an 8-bit PNG.
vips_fill() {
  local file=${1%%\[*}
  vips black "$file.v" "$size" "$size" --bands 3 && vips linear "$file.v" "$1" "0 0 0" "255 128 0" --uchar
  rm -f "$file.v"
}
row_flat() {
  row "flat colour fill, save 8-bit PNG" png 0.0040
  ours empty FlatColor.pvxml PNG \
    '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips_fill "@OUT@[compression=9,filter=all]"
  peer gegl gegl -- gegl:color value=#ff8000 gegl:crop width="$size" height="$size" \
    gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer gmic gmic -v - "$size,$size,1,3" fill_color 255,128,0 -o @OUT@
  peer magick "$magick" -size "${size}x${size}" "xc:rgb(255,128,0)" "${png_level9[@]}" PNG24:@OUT@
}
row_flat_tiff() {
  row "flat colour fill, save 8-bit TIFF" tif 0.0040
  ours empty FlatColor.pvxml TIF \
    '<BitDepth value="8"/><ImageCompression value="NONE"/><IncludeTransparency value="false"/>'
  peer vips vips_fill "@OUT@[compression=none]"
  peer gegl gegl -- gegl:color value=#ff8000 gegl:crop width="$size" height="$size" \
    gegl:convert-format "format=R'G'B' u8" gegl:tiff-save path=@OUT@
  peer gmic gmic -v - "$size,$size,1,3" fill_color 255,128,0 -o @OUT@,uchar
  peer magick "$magick" -size "${size}x${size}" "xc:rgb(255,128,0)" -depth 8 -compress None TIFF:@OUT@
}

# Curves over a picture. Until the renderer applies a curve to a picture (an image input feeding a
# curve-driven colour map and the root), these rows time in our place the hand-written loop of the same maths
# (pvn-curve-loop: our PNG codec, every 16-bit sample through a 65536-level table of the curve, as libvips and
# G'MIC do), marked "loop" in the title; its own time is the render column.
row_gamma() {
  row "gamma 2.2, 16-bit PNG (loop)" png 0.0001
  loop gamma 2.2
  peer vips vips gamma @IN@ "@OUT@[compression=9,filter=all]" --exponent 2.2
  peer gegl gegl -- gegl:load path=@IN@ gegl:gamma value=0.45454545454545453 \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer gmic gmic -v - @IN@ div 65535 pow 0.45454545454545453 mul 65535 round -o @OUT@
  peer magick "$magick" @IN@ -gamma 2.2 "${png_level9[@]}" @OUT@
}

# The tone curve is the curve preset "Smooth2" of the shipped presets, sampled through its component into the
# table that the peers map through: all 65536 levels for libvips and G'MIC, 4096 levels for ImageMagick (its
# policy limits a picture's width; -clut interpolates between the levels).
row_tone_curve() {
  row "tone curve, 16-bit PNG (loop)" png 0.0001
  [[ -f $work/table.png ]] || "$curve_loop" table "$root/resources" Smooth2 65536 "$work/table.png"
  [[ -f $work/table4096.png ]] || "$curve_loop" table "$root/resources" Smooth2 4096 "$work/table4096.png"
  loop preset "$root/resources" Smooth2
  peer vips vips maplut @IN@ "@OUT@[compression=9,filter=all]" "$work/table.png"
  peer gmic gmic -v - @IN@ "$work/table.png" channels[1] 0 map[0] [1],0 rm[1] -o @OUT@
  peer magick "$magick" @IN@ "$work/table4096.png" -clut "${png_level9[@]}" @OUT@
}

# Perlin noise: three octaves (Details 0.2), constant Roughness, the "Linear" profile, Contrast 0, seamless off,
# at our default edge supersampling and without it. Every peer has its own lattice and permutation, so the
# pictures cannot agree: timing only. The C loop is the same maths as ours without the component around it.
floor_program=""
build_floor() {
  [[ -n $floor_program ]] && return 0
  floor_program="$work/perlin_floor"
  cc -O2 -fopenmp -o "$floor_program" "$root/bench/peers/perlin_floor.c" -lm
}
vips_to_8bit() {
  # vips OPERATION OUT [ARGS...]: the float result scaled from -1..1 (perlin) or 0..1 (worley) to 8 bits.
  local operation=$1 out=$2 file=${2%%\[*}
  shift 2
  vips "$operation" "$file.v" "$size" "$size" "$@"
  if [[ $operation == perlin ]]; then
    vips linear "$file.v" "$out" 127.5 127.5 --uchar
  else
    vips linear "$file.v" "$out" 1 0 --uchar
  fi
  rm -f "$file.v"
}
perlin_peers() {
  build_floor
  peer vips vips_to_8bit perlin "@OUT@[compression=9,filter=all]" --cell-size 128
  peer gegl gegl -- gegl:perlin-noise n=3 gegl:crop width="$size" height="$size" \
    gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer gmic gmic -v - "$size,$size,1,1" noise_perlin 3%,3% normalize 0,255 -o @OUT@
  peer "C loop" "$floor_program" @OUT@ "$size"
}
row_perlin() {
  row "Perlin noise, 3 octaves, save 8-bit PNG" png "timing only"
  ours empty noises/PerlinPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  perlin_peers
}
row_perlin_no_edges() {
  row "Perlin noise, 3 octaves, no edge supersampling" png "timing only"
  ours empty noises/PerlinPeerNoEdges.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  perlin_peers
}
# The same without the PNG encoding on our side: the C loop writes its grey bytes uncompressed, so here we write
# an uncompressed 24-bit BMP and the row times the noise against the loop (zlib's level-9 search of the PNG rows
# above is more than half of our CPU there).
row_perlin_no_edges_bmp() {
  row "Perlin noise, 3 octaves, no edge supersampling, 24-bit BMP" bmp "timing only"
  ours empty noises/PerlinPeerNoEdges.pvxml BMP '<BitDepth value="24"/>'
  build_floor
  peer "C loop" "$floor_program" @OUT@ "$size"
}

# Cells F1 in one flat octave (Details 0, Flat on, Smooth off) against libvips' Worley noise and GEGL's cell
# noise, both F1 of a Poisson point scatter: timing only (each tool scatters its own points).
cells_peers() {
  peer vips vips_to_8bit worley "@OUT@[compression=9,filter=all]" --cell-size 128
  peer gegl gegl -- gegl:cell-noise scale=4 shape=2 rank=1 iterations=1 gegl:crop width="$size" height="$size" \
    gegl:png-save path=@OUT@ bitdepth=8 compression=9
}
row_cells() {
  row "Cells F1, one flat octave, save 8-bit PNG" png "timing only"
  ours empty noises/CellsPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  cells_peers
}
row_cells_no_edges() {
  row "Cells F1, one flat octave, no edge supersampling" png "timing only"
  ours empty noises/CellsPeerNoEdges.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  cells_peers
}

# Gradients: black to white through the free gradient with the "Linear" profile, along x across the picture
# and around its centre out to half its side (flat beyond). libvips' grey ramp and ImageMagick's gradients put
# the ends on the first and last pixels where we sample pixel centres, well within a level.
vips_ramp() {
  local file=${1%%\[*}
  vips grey "$file.v" "$size" "$size" && vips linear "$file.v" "$1" "255 255 255" "0 0 0" --uchar
  rm -f "$file.v"
}
row_linear_gradient() {
  row "linear gradient black to white, save 8-bit PNG" png 0.0040
  ours empty gradients/LinearPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips_ramp "@OUT@[compression=9,filter=all]"
  peer gegl gegl -- gegl:linear-gradient start-x=0 start-y=0 end-x="$size" end-y=0 start-color=black end-color=white \
    gegl:crop width="$size" height="$size" gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer magick "$magick" -size "${size}x${size}" -define gradient:direction=east gradient:black-white \
    "${png_level9[@]}" PNG24:@OUT@
}
row_radial_gradient() {
  local half=$((size / 2))
  # Distances from the centre differ by up to half a pixel between the tools' sampling points: two levels.
  row "radial gradient black to white, save 8-bit PNG" png 0.0080
  ours empty gradients/RadialPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer gegl gegl -- gegl:radial-gradient start-x="$half" start-y="$half" end-x="$size" end-y="$half" \
    start-color=black end-color=white gegl:crop width="$size" height="$size" \
    gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer magick "$magick" -size "${size}x${size}" -define gradient:center="$half,$half" \
    -define gradient:radii="$half,$half" -define gradient:extent=circle radial-gradient:black-white \
    "${png_level9[@]}" PNG24:@OUT@
}

# The elevation gradient: the picture's grey (R + G + B) / 3 as the height, coloured through a black-to-orange
# gradient. libvips maps the 16-bit band mean through a 65536-entry table of the same ramp; ImageMagick
# averages the separated channels and maps them with -clut through a 4096-level ramp (interpolated).
vips_elevation() {
  local file=${1%%\[*}
  vips bandmean "$2" "$file.mean.v" && vips grey "$file.ramp.v" 65536 1 &&
    vips linear "$file.ramp.v" "$file.lut.v" "255 128 0" "0 0 0" && vips maplut "$file.mean.v" "$file.map.v" "$file.lut.v" &&
    vips cast "$file.map.v" "$1" uchar
  rm -f "$file.mean.v" "$file.ramp.v" "$file.lut.v" "$file.map.v"
}
row_elevation_gradient() {
  row "elevation gradient, grey to colour, 8-bit PNG" png 0.0080
  [[ -f $work/orange4096.png ]] ||
    "$magick" -size 4096x1 -define gradient:direction=east "gradient:black-rgb(255,128,0)" -depth 16 "$work/orange4096.png"
  ours image gradients/ElevationPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips_elevation "@OUT@[compression=9,filter=all]" @IN@
  peer magick "$magick" @IN@ -separate -evaluate-sequence mean "$work/orange4096.png" -clut \
    "${png_level9[@]}" PNG24:@OUT@
}

# ---- Colour adjustments: the 16-bit source through one adjustment, saved as a 16-bit PNG ----
png16=('<BitDepth value="16"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>')

# Black 0.2 and white 0.8 with the neutral gamma: (v - 0.2) / 0.6, cut to [0, 1].
vips_levels() {
  local file=${2%%\[*}
  vips linear -- "$1" "$file.v" 1.6666666666666667 "$(awk 'BEGIN { printf "%.10f", -0.2 / 0.6 * 65535 }')" &&
    vips cast "$file.v" "$2" ushort && rm -f "$file.v"
}
row_levels() {
  row "levels 0.2 .. 0.8" png 0.0040
  ours image color/LevelsLinear.pvxml PNG "${png16[@]}"
  peer vips vips_levels @IN@ "@OUT@[compression=9,filter=all]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:levels in-low=0.2 in-high=0.8 out-low=0 out-high=1 \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -level 20%,80% "${png_level9[@]}" @OUT@
}

# The default contrast (a slope of tan(3 pi / 8)) has no like in the peers' formulas.
row_brightness_contrast() {
  row "brightness / contrast" png "timing only"
  ours image color/BrightnessContrast.pvxml PNG "${png16[@]}"
  peer gegl gegl -- gegl:load path=@IN@ gegl:brightness-contrast contrast=2.4142 brightness=0 \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -brightness-contrast 0x40 "${png_level9[@]}" @OUT@
}

# Hues turned by 60 degrees in HSL, saturation and lightness kept.
row_hue_saturation() {
  row "hue / saturation" png 0.0040
  ours image color/HueSaturation.pvxml PNG "${png16[@]}"
  peer magick "$magick" @IN@ -modulate 100,100,133.33333333 "${png_level9[@]}" @OUT@
  peer gegl gegl -- gegl:load path=@IN@ gegl:hue-chroma hue=60 \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
}

# Every channel x becomes 1 - x.
row_invert() {
  row "invert" png 0.0040
  ours image color/Invert.pvxml PNG "${png16[@]}"
  peer vips vips invert @IN@ "@OUT@[compression=9,filter=all]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:invert-gamma gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -negate "${png_level9[@]}" @OUT@
}

# Grey = 0.3 R + 0.59 G + 0.11 B on the stored values (the render's gamma is 1 here); ImageMagick's Rec601Luma
# weighs 0.299, 0.587, 0.114 (up to 0.0041 apart), libvips and GEGL the luminance of linear light.
row_desaturate() {
  row "desaturate" png "timing only"
  ours image color/Desaturate.pvxml PNG "${png16[@]}"
  peer magick "$magick" @IN@ -grayscale Rec601Luma -type TrueColor "${png_level9[@]}" @OUT@
  peer vips vips colourspace @IN@ "@OUT@[compression=9,filter=all]" b-w
  peer gegl gegl -- gegl:load path=@IN@ gegl:gray gegl:png-save path=@OUT@ compression=9 bitdepth=16
}

# Each channel raised to 0.5.
row_gamma_adjustment() {
  row "gamma (square root)" png 0.0040
  ours image color/GammaSquareRoot.pvxml PNG "${png16[@]}"
  peer vips vips gamma @IN@ "@OUT@[compression=9,filter=all]" --exponent 2
  peer magick "$magick" @IN@ -gamma 2 "${png_level9[@]}" @OUT@
}

# Black below a mean of 0.45, white from 0.55, a ramp between: the peers threshold hard, by intensity.
row_threshold() {
  row "threshold" png "timing only"
  ours image color/Threshold.pvxml PNG "${png16[@]}"
  peer magick "$magick" @IN@ -threshold 50% "${png_level9[@]}" @OUT@
  peer gegl gegl -- gegl:load path=@IN@ gegl:threshold value=0.5 gegl:png-save path=@OUT@ compression=9 bitdepth=16
}

# Each channel through a curve (here the default gamma curve, a square root); the peers look a table up.
row_tone_curve_adjustment() {
  row "tone curve" png "timing only"
  ours image color/ToneCurve.pvxml PNG "${png16[@]}"
  peer magick "$magick" @IN@ -evaluate pow 0.5 "${png_level9[@]}" @OUT@
}

# Levels between the grey levels below and above which a tenth of the pixels lie, measured on the picture's
# histogram; the peers stretch each channel by their own rules.
row_min_max_level() {
  row "levels from measured min / max" png "timing only"
  ours image color/AutoLevels.pvxml PNG "${png16[@]}"
  peer gegl gegl -- gegl:load path=@IN@ gegl:stretch-contrast gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -contrast-stretch 10%x10% "${png_level9[@]}" @OUT@
}

# Blends of the source picture (background) with the constant colour #ff9933 (foreground) at full opacity.
# Our blend of opaque colours is the plain formula of each mode, as in libvips' composite2 (the constant as
# the overlay), ImageMagick's -compose (the constant as the source over the picture) and GEGL's svg:* operations
# (the constant as aux, cropped to the picture, since a colour has no edges). GEGL composites in linear light,
# so its pictures differ where the mode is not linear.
blend_constant=""
make_blend_constant() {
  [[ -n $blend_constant ]] && return 0
  blend_constant="$work/constant.v"
  vips black "$work/black.v" "$size" "$size" --bands 3
  vips linear "$work/black.v" "$work/constant_u8.v" "0 0 0" "255 153 51" --uchar
  vips copy "$work/constant_u8.v" "$blend_constant" --interpretation srgb
  rm -f "$work/black.v" "$work/constant_u8.v"
}
blend_row() {
  # blend_row TITLE FILTER VIPS_MODE MAGICK_MODE GEGL_OPERATION
  row "$1, 8-bit PNG" png 0.0080
  make_blend_constant
  ours image "blends/$2" PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips composite2 @IN@ "$blend_constant" "@OUT@[compression=9,filter=all]" "$3"
  peer gegl gegl -- gegl:load path=@IN@ "$5" aux=[ gegl:color value=#ff9933 ] \
    gegl:crop width="$size" height="$size" gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer magick "$magick" @IN@ \( -size "${size}x${size}" "xc:#ff9933" \) -compose "$4" -composite -depth 8 \
    "${png_level9[@]}" PNG24:@OUT@
}
row_blend_multiply() { blend_row "blend Multiply, picture and a colour" PeerMultiply.pvxml multiply Multiply svg:multiply; }
row_blend_screen() { blend_row "blend Screen, picture and a colour" PeerScreen.pvxml screen Screen svg:screen; }
row_blend_overlay() { blend_row "blend Overlay, picture and a colour" PeerOverlay.pvxml overlay Overlay svg:overlay; }
row_blend_difference() {
  blend_row "blend Difference, picture and a colour" PeerDifference.pvxml difference Difference svg:difference
}

# Maths on an image: each channel times (0.5, 0.75, 1.25) plus (0.1, 0.05, 0), clamped, into an 8-bit PNG.
# libvips scales the 16-bit source to 8 bits within its linear step; ImageMagick evaluates per channel in
# its quantum; G'MIC per split channel. Rounding to 8 bits may differ by a level.
vips_multiply_add() {
  local file=${1%%\[*}
  vips linear "$2" "$file.v" "0.0019455252918287938 0.0029182879377431907 0.0048638132295719845" "25.5 12.75 0" &&
    vips cast "$file.v" "$file.c.v" uchar && vips copy "$file.c.v" "$1" --interpretation srgb
  rm -f "$file.v" "$file.c.v"
}
row_multiply_add() {
  row "multiply and add a colour, 16-bit PNG to 8-bit PNG" png 0.0040
  ours image maths/MultiplyAddPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips_multiply_add "@OUT@[compression=9,filter=all]" @IN@
  peer gmic gmic -v - @IN@ div 65535 s c mul[0] 0.5 mul[1] 0.75 mul[2] 1.25 add[0] 0.1 add[1] 0.05 a c \
    cut 0,1 mul 255 round -o @OUT@
  peer magick "$magick" @IN@ -channel R -evaluate multiply 0.5 -evaluate add 10% -channel G -evaluate multiply 0.75 \
    -evaluate add 5% -channel B -evaluate multiply 1.25 +channel -depth 8 "${png_level9[@]}" PNG24:@OUT@
}

# A ten-stop map switch: the picture's grey (the mean of its channels) spreads over ten colours, blending the
# two neighbouring stops. libvips and ImageMagick look the grey up in a 256-entry table of the same stops
# (libvips from an 8-bit grey, ImageMagick interpolating its table), so a level's quantisation differs.
switch_lut=""
make_switch_lut() {
  [[ -n $switch_lut ]] && return 0
  switch_lut="$work/switch_lut.ppm"
  awk 'BEGIN {
    split("1 0.066 0 1 0.753 0 1 1 0 0.753 1 0 0 1 0 0 1 1 0 0.501 1 0 0 1 0.501 0 1 1 0 1", c, " ")
    print "P3"; print "256 1"; print "255"
    for (i = 0; i < 256; i++) {
      p = i / 255 * 9; k = int(p); if (k > 8) k = 8; f = p - k
      for (ch = 1; ch <= 3; ch++) {
        v = c[k * 3 + ch] * (1 - f) + c[(k + 1) * 3 + ch] * f
        printf "%d ", int(v * 255 + 0.5)
      }
      print ""
    }
  }' >"$switch_lut"
}
vips_map_switch() {
  local file=${1%%\[*}
  vips bandmean "$2" "$file.mean.v" && vips linear "$file.mean.v" "$file.grey.v" 0.0038910505836575876 0 --uchar &&
    vips maplut "$file.grey.v" "$1" "$3"
  rm -f "$file.mean.v" "$file.grey.v"
}
row_map_switch() {
  row "map switch, ten stops, 8-bit PNG" png 0.0400
  make_switch_lut
  ours image blends/PeerMapSwitch.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips_map_switch "@OUT@[compression=9,filter=all]" @IN@ "$switch_lut"
  peer magick "$magick" @IN@ -grayscale Average "$switch_lut" -clut -depth 8 "${png_level9[@]}" PNG24:@OUT@
}

# Shapes: a white disc, regular pentagon and rounded rectangle over black, centred, 0.9 of the side across
# (the rectangle 0.8, with corners of a quarter of its half side), with a linear bevel over the inner 1 % of
# the edge distance. The peers draw their own anti-aliased (ImageMagick, G'MIC) or hard (libvips) edges, so
# the edges cannot agree: timing only. The C loop is the same signed distance and band as ours, without the
# component around it; GEGL has no shape drawing operation.
shapes_floor_program=""
build_shapes_floor() {
  [[ -n $shapes_floor_program ]] && return 0
  shapes_floor_program="$work/shapes_floor"
  cc -O2 -fopenmp -o "$shapes_floor_program" "$root/bench/peers/shapes_floor.c" -lm
}
vips_disc() {
  local file=${1%%\[*} half=$((size / 2))
  vips black "$file.v" "$size" "$size" --bands 3 &&
    vips draw_circle "$file.v" "255 255 255" "$half" "$half" $((size * 45 / 100)) --fill &&
    vips copy "$file.v" "$1"
  rm -f "$file.v"
}
# The pentagon's corners, tip up, at 0.45 of the side from the centre, as "x,y" words.
pentagon_corners() {
  awk -v s="$size" 'BEGIN { r = 0.45 * s; c = s / 2; for (i = 0; i < 5; ++i) { a = (2 + i) * 72 * 3.141592653589793 / 180 + 3.141592653589793 / 5;
    printf "%s%.2f,%.2f", (i ? " " : ""), c - r * sin(a), c + r * cos(a) } }'
}
row_shape_disc() {
  local half=$((size / 2)) radius=$((size * 45 / 100))
  row "shape: disc with a thin linear bevel, 8-bit PNG" png "timing only"
  ours empty shapes/DiscPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  build_shapes_floor
  peer vips vips_disc "@OUT@[compression=9,filter=all]"
  peer gmic gmic -v - "$size,$size,1,3" ellipse "$half,$half,$radius,$radius,0,1,255,255,255" -o @OUT@
  peer magick "$magick" -size "${size}x${size}" xc:black -fill white -draw "circle $half,$half $((half + radius)),$half" \
    "${png_level9[@]}" PNG24:@OUT@
  peer "C loop" "$shapes_floor_program" disc @OUT@ "$size"
}
row_shape_pentagon() {
  local corners
  corners=$(pentagon_corners)
  row "shape: regular pentagon with a thin linear bevel, 8-bit PNG" png "timing only"
  ours empty shapes/PentagonPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  build_shapes_floor
  peer gmic gmic -v - "$size,$size,1,3" polygon "5,${corners// /,},1,255,255,255" -o @OUT@
  peer magick "$magick" -size "${size}x${size}" xc:black -fill white -draw "polygon $corners" \
    "${png_level9[@]}" PNG24:@OUT@
  peer "C loop" "$shapes_floor_program" pentagon @OUT@ "$size"
}
row_shape_rounded_rectangle() {
  local low=$((size / 10)) high=$((size * 9 / 10)) corner=$((size / 10))
  row "shape: rounded rectangle with a thin linear bevel, 8-bit PNG" png "timing only"
  ours empty shapes/RoundedRectanglePeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  build_shapes_floor
  peer magick "$magick" -size "${size}x${size}" xc:black -fill white \
    -draw "roundrectangle $low,$low $high,$high $corner,$corner" "${png_level9[@]}" PNG24:@OUT@
  peer "C loop" "$shapes_floor_program" roundrect @OUT@ "$size"
}

# Dovazu Rere, the default scene: two layers of square particles over 10 x 10 repeats. No peer scatters
# layered particles with per-particle chaos and draw order: the column "C loop" is the same maths by hand
# (bench/peers/dovazu_floor.c: the 3 x 3 cells around each pixel in both layers, no particle cache). Its
# picture agrees with ours where ours does not supersample edges, but it is written as PPM: timing only.
dovazu_floor=""
dovazu_peers() {
  if [[ -z $dovazu_floor ]]; then
    dovazu_floor="$work/dovazu_floor"
    cc -O2 -fopenmp -o "$dovazu_floor" "$root/bench/peers/dovazu_floor.c" -lm
  fi
  peer "C loop" "$dovazu_floor" @OUT@ "$size"
}
row_dovazu_rere() {
  row "Dovazu Rere, default scene, save 8-bit PNG" png "timing only"
  ours empty dovazu-rere/DovazuRere.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  dovazu_peers
}
row_dovazu_rere_no_edges() {
  row "Dovazu Rere, default scene, no edge supersampling" png "timing only"
  ours empty dovazu-rere/DovazuRerePeerNoEdges.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  dovazu_peers
}

# The checker: 100 pairs of grey 60 % and grey 40 % cells per unit at 3000 pixels per unit, so that on a
# 4096-pixel side every cell is 15 pixels, as ImageMagick's built-in checkerboard and GEGL's with 15-pixel
# cells draw it (other sizes give other cells: the pictures then differ, the timing stands). It measures the
# cost of sampling a map per pixel around the least arithmetic.
row_checker() {
  row "checkerboard, 15-pixel cells, save 8-bit PNG" png 0.0040
  ours empty patterns/CheckerPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer gegl gegl -- gegl:checkerboard x=15 y=15 color1="#999999" color2="#666666" \
    gegl:crop width="$size" height="$size" gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer magick "$magick" -size "${size}x${size}" pattern:checkerboard "${png_level9[@]}" PNG24:@OUT@
}

# Bricks and the frame have no peer tool: a C loop of the same maths (running bond with jitter, bevel and
# per-brick colour; margin, rounded band and contents) stands in, timing only.
pattern_floor() {
  # pattern_floor NAME: the loop bench/peers/NAME_floor.c, built once.
  local program="$work/${1}_floor"
  [[ -x $program ]] || cc -O2 -fopenmp -o "$program" "$root/bench/peers/${1}_floor.c" -lm
  echo "$program"
}
row_bricks() {
  row "bricks, running bond, 8 repeats, save 8-bit PNG" png "timing only"
  ours empty patterns/BricksPeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer "C loop" "$(pattern_floor bricks)" @OUT@ "$size"
}
row_frame() {
  row "frame with rounded band, save 8-bit PNG" png "timing only"
  ours empty patterns/FramePeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer "C loop" "$(pattern_floor frame)" @OUT@ "$size"
}

# ---- Geometry: the source picture moved, point-sampled (the peers run nearest-neighbour), saved as a 16-bit PNG ----

# Mirrored left to right about the middle: every output pixel is one source pixel, so the pictures agree bit for bit.
row_flip() {
  row "flip left to right" png 0
  ours image geometry/PeerFlip.pvxml PNG "${png16[@]}"
  peer vips vips flip @IN@ "@OUT@[compression=9,filter=all]" horizontal
  peer gmic gmic -v - @IN@ mirror x -o @OUT@
  peer magick "$magick" @IN@ -flop "${png_level9[@]}" @OUT@
}

# Moved by half the picture on both axes, wrapping around (seamless rendering): whole pixels, bit for bit.
row_offset() {
  row "offset by half, wrapped" png 0
  ours image geometry/PeerOffset.pvxml PNG "${png16[@]}"
  peer vips vips wrap @IN@ "@OUT@[compression=9,filter=all]"
  peer gmic gmic -v - @IN@ shift 50%,50%,0,0,2 -o @OUT@
  peer magick "$magick" @IN@ -roll "+$((size / 2))+$((size / 2))" "${png_level9[@]}" @OUT@
}

# Turned by 0.11 of a turn (39.6 degrees) about the middle; the peers' canvases and edges differ from ours.
row_rotate() {
  row "rotate 39.6 degrees about the middle" png "timing only"
  ours image geometry/PeerRotate.pvxml PNG "${png16[@]}"
  peer vips vips rotate @IN@ "@OUT@[compression=9,filter=all]" 39.6 --interpolate nearest
  peer gegl gegl -- gegl:load path=@IN@ gegl:rotate-on-center degrees=39.6 sampler=nearest \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -virtual-pixel edge -filter point -distort SRT 39.6 "${png_level9[@]}" @OUT@
}

# Shown at half size about the middle; libvips and GEGL make a picture of half the size.
row_scale() {
  row "scale to half about the middle" png "timing only"
  ours image geometry/PeerScale.pvxml PNG "${png16[@]}"
  peer vips vips affine @IN@ "@OUT@[compression=9,filter=all]" "0.5 0 0 0.5" --interpolate nearest
  peer gegl gegl -- gegl:load path=@IN@ gegl:scale-ratio x=0.5 y=0.5 sampler=nearest \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -virtual-pixel edge -filter point -distort SRT 0.5,0 "${png_level9[@]}" @OUT@
}

# The picture read as polar coordinates about the middle (angle across, distance down); the peers' radial
# scales and seams differ from ours.
row_polar() {
  row "polar coordinates" png "timing only"
  ours image geometry/PeerPolar.pvxml PNG "${png16[@]}"
  peer gegl gegl -- gegl:load path=@IN@ gegl:polar-coordinates gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer gmic gmic -v - @IN@ euclidean2polar 50%,50%,1,1 -o @OUT@
  peer magick "$magick" @IN@ -virtual-pixel edge -filter point -distort Polar 0 "${png_level9[@]}" @OUT@
}

# A per-pixel script: three octaves of the script's Perlin noise through a sine (examples/filters/scripts/
# PerlinSine.pvxml) against per-pixel formulas of the same cost class in ImageMagick's -fx and G'MIC's fill
# (neither has the script's noise, so three octaves of sines stand in): timing only.
script_formula="0.5+0.5*sin(20*(0.5*sin(i/61+j/97)*cos(j/53)+0.3*sin(i/31)*cos(j/29+i/71)+0.2*sin(i/17+j/13)))"
row_script_formula() {
  row "script: Perlin noise, 3 octaves, through a sine" png "timing only"
  ours empty scripts/PerlinSine.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer gmic gmic -v - "$size,$size,1,1" fill "x=x;y=y;255*(0.5+0.5*sin(20*(0.5*sin(x/61+y/97)*cos(y/53)+0.3*sin(x/31)*cos(y/29+x/71)+0.2*sin(x/17+y/13))))" -o @OUT@
  peer magick "$magick" -size "${size}x${size}" xc:black -fx "$script_formula" PNG8:@OUT@
}

# The bombers: no peer scatters particles over cells, so the rows time a hand-written C loop of the same
# maths (bench/peers/bomber_floor.c: the cells around each pixel generated from their hash, kept while the
# pixel stays in the cell, the covering particles stamped in layer or depth order). Its tint and its depth
# field are simpler than ours and it has no edge supersampling: timing only. The worst case (Details 10,
# Roughness 1, Density 5, a Perlin depth map) renders at an eighth of the side, since its finest octaves
# generate the whole window of 157 cells per pixel in seven octaves.
bomber_floor_program=""
build_bomber_floor() {
  [[ -n $bomber_floor_program ]] && return 0
  bomber_floor_program="$work/bomber_floor"
  cc -O2 -fopenmp -o "$bomber_floor_program" "$root/bench/peers/bomber_floor.c" -lm
}
row_bomber_defaults() {
  row "bomber at its defaults, save 8-bit PNG" png "timing only"
  build_bomber_floor
  ours empty bombers/BomberDefaults.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer "C loop" "$bomber_floor_program" @OUT@ "$size" defaults
}
row_bomber_worst_case() {
  local size=$((size / 8))
  row "bomber worst case at an eighth of the side, save 8-bit PNG" png "timing only"
  build_bomber_floor
  ours empty bombers/BomberWorstCase.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer "C loop" "$bomber_floor_program" @OUT@ "$size" worst
}

# Smudge along the rows, 40-pixel trails (Trail 1, Max Trail 40/4096 of the picture's size, density 0.5), with and
# without our anti-aliasing, against the linear motion blurs of the peers (a symmetric average along a line, not a
# one-sided fading trail laid with the over rule): timing only. The C loop is our engine's smear in doubles
# (the same falloff and compositing along every row, on a synthetic picture), twice the size and trail when
# supersampled.
smudge_floor_program=""
build_smudge_floor() {
  [[ -n $smudge_floor_program ]] && return 0
  smudge_floor_program="$work/smudge_floor"
  cc -O2 -fopenmp -o "$smudge_floor_program" "$root/bench/peers/smudge_floor.c" -lm
}
smudge_peers() {
  build_smudge_floor
  peer gegl gegl -- gegl:load path=@IN@ gegl:motion-blur-linear length=40 angle=0 \
    gegl:png-save path=@OUT@ bitdepth=8 compression=9
  peer gmic gmic -v - @IN@ blur_linear 40,0,0 div 257 -o @OUT@
  peer magick "$magick" @IN@ -motion-blur 0x20+180 -depth 8 "${png_level9[@]}" PNG24:@OUT@
  peer "C loop" "$smudge_floor_program" @OUT@ "$size" 40 "$1"
}
row_smudge() {
  row "smudge, 40-pixel trails, 8-bit PNG" png "timing only"
  ours image smudge/SmudgePeer.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  smudge_peers 0
}
row_smudge_anti_aliased() {
  row "smudge, 40-pixel trails, anti-aliased, 8-bit PNG" png "timing only"
  ours image smudge/SmudgePeerAntiAliased.pvxml PNG '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  smudge_peers 1
}

# ---- Blurs and percentile filters: the 16-bit source through one neighbourhood filter, 16-bit PNG ----
# Our Gaussian is three boxes of radius a per direction (variance a (a + 1)); a = 10 pixels gives the sigma
# sqrt(110) = 10.488 that the peers get. Box sums and true Gaussians differ a little, and every tool has its
# own border rule: the verdict gives the largest difference, the interiors agree far closer.
blur_sigma=10.488
row_gaussian_blur() {
  row "Gaussian blur, sigma 10.5" png 0.03
  ours image blurs/GaussianPeer.pvxml PNG "${png16[@]}"
  peer vips vips gaussblur @IN@ "@OUT@[compression=9,filter=all]" "$blur_sigma"
  peer gegl gegl -- gegl:load path=@IN@ gegl:gaussian-blur std-dev-x="$blur_sigma" std-dev-y="$blur_sigma" \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer gmic gmic -v - @IN@ blur "$blur_sigma",1,1 -o @OUT@
  peer magick "$magick" @IN@ -gaussian-blur "0x$blur_sigma" "${png_level9[@]}" @OUT@
}

# A streak of 81 pixels (one box of radius 40) along 30 degrees; the peers' kernels and angle conventions
# differ: timing only.
row_motion_blur() {
  row "motion blur, 40 pixels at 30 degrees" png "timing only"
  ours image blurs/MotionPeer.pvxml PNG "${png16[@]}"
  peer gegl gegl -- gegl:load path=@IN@ gegl:motion-blur-linear length=81 angle=-30 \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer gmic gmic -v - @IN@ blur_linear 40,0,30 -o @OUT@
}

# Unsharp mask: amount 0.5 pushes by 2.5 times the difference from a blur of three boxes of 2 pixels (sigma
# sqrt(6) = 2.449).
row_unsharp_mask() {
  row "unsharp mask, sigma 2.45, amount 2.5" png 0.03
  ours image blurs/SharpenPeer.pvxml PNG "${png16[@]}"
  peer gegl gegl -- gegl:load path=@IN@ gegl:unsharp-mask std-dev=2.449 scale=2.5 \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -unsharp 0x2.449+2.5+0 "${png_level9[@]}" @OUT@
}

# Median over 7 x 7 pixels; ours counts in 256 levels (one level is 1/255).
row_median() {
  row "median 7 x 7" png 0.0045
  ours image blurs/MedianPeer.pvxml PNG "${png16[@]}"
  peer vips vips rank @IN@ "@OUT@[compression=9,filter=all]" 7 7 24
  peer gegl gegl -- gegl:load path=@IN@ gegl:median-blur radius=3 neighborhood=square \
    gegl:png-save path=@OUT@ compression=9 bitdepth=16
  peer magick "$magick" @IN@ -statistic Median 7x7 "${png_level9[@]}" @OUT@
}

row_minimum() {
  row "minimum 7 x 7" png 0.0001
  ours image blurs/MinimumPeer.pvxml PNG "${png16[@]}"
  peer vips vips rank @IN@ "@OUT@[compression=9,filter=all]" 7 7 0
  peer magick "$magick" @IN@ -statistic Minimum 7x7 "${png_level9[@]}" @OUT@
}

# Sobel edges one pixel apart; the peers scale and combine the two responses in their own ways: timing only.
row_edges() {
  row "Sobel edges" png "timing only"
  ours image blurs/EdgesPeer.pvxml PNG "${png16[@]}"
  peer vips vips sobel @IN@ "@OUT@[compression=9,filter=all]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:edge algorithm=sobel gegl:png-save path=@OUT@ compression=9 bitdepth=16
}

# ---- The same operations at zlib level 1 over an 8-bit source, 8-bit PNG results ----
# An 8-bit RGB plasma picture (the 16-bit one's top bytes, made once by libvips) through one operation into an
# 8-bit PNG at zlib level 1 on every side (libvips "compression=1,filter=all", so that it filters rows as we
# do; GEGL "compression=1"; ImageMagick "-quality 15", level 1 with adaptive filters): what is left is the
# operation and the decoding, not zlib's level-9 search.
source8() {
  local file="$work/source8.png"
  [[ -f $file ]] || vips msb "$source" "$file[compression=1]"
  echo "$file"
}
png8_fast=('<BitDepth value="8"/><ImageCompression value="FAST"/><IncludeTransparency value="false"/>')
png_level1=(-quality 15)
row_pass_through_fast() {
  row "load 8-bit PNG, save 8-bit PNG, zlib 1" png 0.00005
  peer_source=$(source8)
  ours "image:$peer_source" ImagePassThrough.pvxml PNG "${png8_fast[@]}"
  peer vips vips copy @IN@ "@OUT@[compression=1,filter=all]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:png-save path=@OUT@ compression=1 bitdepth=8
  peer magick "$magick" @IN@ "${png_level1[@]}" @OUT@
}
row_gaussian_blur_fast() {
  row "Gaussian blur, sigma 10.5, 8-bit, zlib 1" png 0.03
  peer_source=$(source8)
  ours "image:$peer_source" blurs/GaussianPeer.pvxml PNG "${png8_fast[@]}"
  peer vips vips gaussblur @IN@ "@OUT@[compression=1,filter=all]" "$blur_sigma"
  peer gegl gegl -- gegl:load path=@IN@ gegl:gaussian-blur std-dev-x="$blur_sigma" std-dev-y="$blur_sigma" \
    gegl:png-save path=@OUT@ compression=1 bitdepth=8
  peer magick "$magick" @IN@ -gaussian-blur "0x$blur_sigma" "${png_level1[@]}" @OUT@
}
# The pass-through and the Gaussian with an uncompressed 8-bit RGB TIFF in and out on every side (the 8-bit
# source above, written once by libvips without compression): no codec work is left to hide the operation.
source8_tiff() {
  local file="$work/source8.tif"
  [[ -f $file ]] || vips copy "$(source8)" "$file[compression=none]"
  echo "$file"
}
tiff8=('<BitDepth value="8"/><ImageCompression value="NONE"/><IncludeTransparency value="false"/>')
row_pass_through_tiff() {
  row "load 8-bit TIFF, save 8-bit TIFF, uncompressed" tif 0.00005
  peer_source=$(source8_tiff)
  ours "image:$peer_source" ImagePassThrough.pvxml TIF "${tiff8[@]}"
  peer vips vips copy @IN@ "@OUT@[compression=none]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:convert-format "format=R'G'B' u8" gegl:tiff-save path=@OUT@
  peer magick "$magick" @IN@ -depth 8 -compress None TIFF:@OUT@
}
# The 16-bit rows' tolerance for the box sums against true Gaussians, plus a level of 255 of rounding to 8 bits
# on each side (libvips and ImageMagick come within 8 levels).
row_gaussian_blur_tiff() {
  row "Gaussian blur, sigma 10.5, 8-bit TIFF, uncompressed" tif 0.038
  peer_source=$(source8_tiff)
  ours "image:$peer_source" blurs/GaussianPeer.pvxml TIF "${tiff8[@]}"
  peer vips vips gaussblur @IN@ "@OUT@[compression=none]" "$blur_sigma"
  peer gegl gegl -- gegl:load path=@IN@ gegl:gaussian-blur std-dev-x="$blur_sigma" std-dev-y="$blur_sigma" \
    gegl:convert-format "format=R'G'B' u8" gegl:tiff-save path=@OUT@
  peer magick "$magick" @IN@ -gaussian-blur "0x$blur_sigma" -depth 8 -compress None TIFF:@OUT@
}
row_median_fast() {
  row "median 7 x 7, 8-bit, zlib 1" png 0.0045
  peer_source=$(source8)
  ours "image:$peer_source" blurs/MedianPeer.pvxml PNG "${png8_fast[@]}"
  peer vips vips rank @IN@ "@OUT@[compression=1,filter=all]" 7 7 24
  peer gegl gegl -- gegl:load path=@IN@ gegl:median-blur radius=3 neighborhood=square \
    gegl:png-save path=@OUT@ compression=1 bitdepth=8
  peer magick "$magick" @IN@ -statistic Median 7x7 "${png_level1[@]}" @OUT@
}
# The 8-bit levels of libvips: the linear ramp cast straight to 8 bits.
vips_levels8() {
  local file=${2%%\[*}
  vips linear -- "$1" "$file.v" 1.6666666666666667 "$(awk 'BEGIN { printf "%.10f", -0.2 / 0.6 * 255 }')" &&
    vips cast "$file.v" "$2" uchar && rm -f "$file.v"
}
row_levels_fast() {
  row "levels 0.2 .. 0.8, 8-bit, zlib 1" png 0.0040
  peer_source=$(source8)
  ours "image:$peer_source" color/LevelsLinear.pvxml PNG "${png8_fast[@]}"
  peer vips vips_levels8 @IN@ "@OUT@[compression=1,filter=all]"
  peer gegl gegl -- gegl:load path=@IN@ gegl:levels in-low=0.2 in-high=0.8 out-low=0 out-high=1 \
    gegl:png-save path=@OUT@ compression=1 bitdepth=8
  peer magick "$magick" @IN@ -level 20%,80% "${png_level1[@]}" @OUT@
}
row_hue_saturation_fast() {
  row "hue / saturation, 8-bit, zlib 1" png 0.0040
  peer_source=$(source8)
  ours "image:$peer_source" color/HueSaturation.pvxml PNG "${png8_fast[@]}"
  peer magick "$magick" @IN@ -modulate 100,100,133.33333333 "${png_level1[@]}" @OUT@
  peer gegl gegl -- gegl:load path=@IN@ gegl:hue-chroma hue=60 gegl:png-save path=@OUT@ compression=1 bitdepth=8
}

# ---- Large pictures: an 8-bit RGB PNG passed through to an 8-bit PNG, with the peak resident memory ----
# The source is the plasma picture's top bytes, cropped to an eighth (a quarter) of the side and repeated, so
# that it compresses like a photograph; it is made once per size by libvips in a few hundred MB.
large_source() {
  local side=$1 repeat=$2 file="$work/large$1.png"
  if [[ ! -f $file ]]; then
    local tile=$((side / repeat))
    vips msb "$source" "$work/top.v" && vips crop "$work/top.v" "$work/tile.v" 0 0 "$tile" "$tile" &&
      vips replicate "$work/tile.v" "$file[compression=1]" "$repeat" "$repeat"
    rm -f "$work/top.v" "$work/tile.v"
  fi
  echo "$file"
}
large_row() {
  local side=$1 repeat=$2
  row "pass-through ${side}x${side} 8-bit PNG" png "not compared"
  peer_source=$(large_source "$side" "$repeat")
  ours "image:$peer_source" ImagePassThrough.pvxml PNG \
    '<BitDepth value="8"/><ImageCompression value="BEST"/><IncludeTransparency value="false"/>'
  peer vips vips copy @IN@ "@OUT@[compression=9,filter=all]"
}
row_large_16000() { large_row 16000 4; }
row_large_30000() { large_row 30000 8; }
large_rows=(row_large_16000 row_large_30000)
# Rows of the usual size whose table cells add the peak resident memory as well: what the source, the blur's
# caches and the result hold at once (large rows show it always).
memory_rows=(row_pass_through_tiff row_gaussian_blur_tiff)

rows=(row_png16 row_bmp row_tga row_flat row_flat_tiff row_gamma row_tone_curve row_perlin row_perlin_no_edges
  row_perlin_no_edges_bmp row_cells row_cells_no_edges row_linear_gradient row_radial_gradient row_elevation_gradient
  row_levels row_brightness_contrast
  row_hue_saturation row_invert row_desaturate row_gamma_adjustment row_threshold row_tone_curve_adjustment
  row_min_max_level row_blend_multiply row_blend_screen row_blend_overlay row_blend_difference row_multiply_add
  row_map_switch row_shape_disc row_shape_pentagon row_shape_rounded_rectangle row_dovazu_rere
  row_dovazu_rere_no_edges row_checker row_bricks row_frame row_flip row_offset row_rotate row_scale row_polar
  row_script_formula row_bomber_defaults row_bomber_worst_case row_smudge row_smudge_anti_aliased row_gaussian_blur
  row_motion_blur row_unsharp_mask row_median row_minimum row_edges row_pass_through_fast row_gaussian_blur_fast
  row_median_fast row_levels_fast row_hue_saturation_fast row_pass_through_tiff row_gaussian_blur_tiff)

