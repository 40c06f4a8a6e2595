// The preparation stage: the binary CAD copy with its hole blocks, the
// packed image copy and the reduced maps with their flag map.
#include "imaging/resample.h"
#include "inspection/suspect_search/binary_cad.h"
#include "inspection/suspect_search/reduced_maps.h"
#include "inspection/suspect_search/stages.h"

namespace tarvik {

// Fills search.prepared with the planes that later stages read. Full-size copies come first, as
// the reduced maps are resampled from them. The map dimensions are read, not set, so they must
// already be in search.prepared.maps, and the planes are borrowed from search.scratch.
void prepareSearchPlanes(SuspectSearch& search) {
    const SuspectSearchCall& c = search.call;
    PreparedImages& p = search.prepared;
    ReducedMaps& maps = p.maps;

    p.binaryCad = search.scratch.plane(kBinaryCadPlane);
    makeBinaryCadCopy(c.cad, p.binaryCad, c.cadWidth, c.cadStride, c.cadHeight);
    // Runs before the reduction so that the hole blocks also reach the reduced CAD map.
    markHoleBlocks(p.binaryCad, c.cadWidth, c.cadStride, c.cadHeight,
                   search.scratch.plane(kWorkPlaneA), search.scratch.fillStack());

    p.packedImage = search.scratch.plane(kPackedImagePlane);
    makePackedImageCopy(c.img, c.imgWidth, c.imgStride, c.imgHeight, p.packedImage);

    // The four maps one after the other on their plane.
    const size_t cadMapBytes = size_t(maps.cadWidth) * maps.cadHeight;
    const size_t imageMapBytes = size_t(maps.imageWidth) * maps.imageHeight;
    // The plane must hold both pairs of maps. A 200x100 CAD map and a 50x40 image map put the
    // flags at 20000, the image at 40000 and the mask at 42000, ending at 44000.
    maps.cad = search.scratch.plane(kMapsPlane);
    maps.cadFlags = maps.cad + cadMapBytes;
    maps.image = maps.cadFlags + cadMapBytes;
    maps.imageMask = maps.image + imageMapBytes;

    imaging::resizeGrayBilinear(maps.image, maps.imageWidth, maps.imageWidth, maps.imageHeight,
                                p.packedImage, c.imgWidth, c.imgWidth, c.imgHeight);
    imaging::resizeGrayBilinear(maps.cad, maps.cadWidth, maps.cadWidth, maps.cadHeight, p.binaryCad,
                                c.cadWidth, c.cadStride, c.cadHeight);
    imaging::resizeGrayBilinear(maps.imageMask, maps.imageWidth, maps.imageWidth, maps.imageHeight,
                                c.imgMask, c.imgWidth, c.imgStride, c.imgHeight);
    // Only the CAD and image maps are quantised; the mask map keeps its resampled values.
    quantiseMap(maps.cad, maps.cadWidth, maps.cadHeight);
    quantiseMap(maps.image, maps.imageWidth, maps.imageHeight);
    makeFlagMap(c.cad, c.cadMask, p.binaryCad, c.cadWidth, c.cadStride, c.cadHeight, maps.cadFlags,
                maps.cadWidth, maps.cadHeight);
}

}  // namespace tarvik
