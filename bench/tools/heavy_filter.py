"""The benches' heavy filter: the flat colour's root fed by a loop whose accumulated value feeds a randomizer on
every pass, so each pixel costs the given number of loop passes."""


def write_heavy_filter(flat_path, heavy_path, iterations):
    flat = open(flat_path).read()
    begin = flat.index("\t\t\t<PBRAlbedo")
    end = flat.index('<FilterType value="2"/>') + len('<FilterType value="2"/>')
    heavy = flat[:begin] + '\t\t\t<Source source="loop"/>\n\t\t\t<FilterType value="0"/>' + flat[end:]
    loop = f"""\t\t<Loop id="loop">
\t\t\t<Accumulator source="step"/>
\t\t\t<Iterations value="{iterations}"/>
\t\t</Loop>
\t\t<LoopAccumulated id="previous" master="loop">
\t\t\t<Initial red="0" green="0" blue="0" alpha="1"/>
\t\t\t<IterationPreview value="1"/>
\t\t</LoopAccumulated>
\t\t<LoopRandomizer id="step" master="loop">
\t\t\t<Minimum source="previous" red="0" green="0" blue="0" alpha="1"/>
\t\t\t<Maximum red="1" green="0.8" blue="0.6" alpha="1"/>
\t\t\t<Variation value="1"/>
\t\t\t<IterationPreview value="1"/>
\t\t</LoopRandomizer>
"""
    heavy = heavy.replace("\t</Components>", loop + "\t</Components>", 1).replace('map_type="10"', 'map_type="1"', 1)
    open(heavy_path, "w").write(heavy)
