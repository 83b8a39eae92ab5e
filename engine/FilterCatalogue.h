#pragma once
// The filter catalogue: the unfiltered picture and nine configured GPU filter stages, each with a
// title. A filter index is a position in it: 0 is the unfiltered picture, 1 to 9 the stages.
// ViewController builds it once at set-up and hands it out (effectsTitle, getGPUFilterArray,
// filterArray); the stage an index names filters both the preview and every filtered export.
//
// Threads: build and read the catalogue on the main thread; its stages render on the processing
// queue they were made on, which must outlive them.

#include "platform/gpu/FilterStage.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <variant>
#include <vector>

namespace platform::gpu {
class ProcessingQueue;
}

// An entry: entry 0 is a placeholder record ("filter": "", "name": "原图") that nothing reads;
// entries 1 to 9 are filter stages, shared by whoever chooses them.
using FilterCatalogueEntry = std::variant<QVariantMap, std::shared_ptr<platform::gpu::FilterStage>>;

class FilterCatalogue {
public:
    FilterCatalogue() = delete;

    // The ten titles, position = filter index, in the user's language (the Chinese titles are the
    // source texts, shown where no translation is installed).
    static QStringList effectsTitle();
    // A new array of the ten entries on every call: new stage objects, each created with its
    // defaults and then given the catalogue's settings. Their programs are built in the background
    // on the processing queue at once (FilterStage::prepare), so that choosing one later does not
    // stall the preview.
    static std::vector<FilterCatalogueEntry> getGPUFilterArray(platform::gpu::ProcessingQueue& queue);
    // The stage of an entry; null for the placeholder.
    static std::shared_ptr<platform::gpu::FilterStage> stageOf(const FilterCatalogueEntry& entry);
};
