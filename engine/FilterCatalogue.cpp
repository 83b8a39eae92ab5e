/*
 * Builds the catalogue's titles and entries as two parallel lists whose positions are the filter
 * indexes. The order of the titles and the order of the emplace_back calls must stay in step.
 * getGPUFilterArray makes fresh stages on the given queue, sets their parameters and then asks
 * each to prepare. stageOf tells the placeholder apart from a stage, which lets the prepare loop
 * skip entry 0.
 */
#include "engine/FilterCatalogue.h"

#include "platform/gpu/BoxBlurFilter.h"
#include "platform/gpu/ColorInvertFilter.h"
#include "platform/gpu/GammaFilter.h"
#include "platform/gpu/GrayscaleFilter.h"
#include "platform/gpu/MonochromeFilter.h"
#include "platform/gpu/RGBFilter.h"
#include "platform/gpu/SepiaFilter.h"
#include "platform/gpu/SketchFilter.h"

#include <QCoreApplication>

using namespace platform::gpu;

QStringList FilterCatalogue::effectsTitle()
{
    // The titles are labels only: index 5 is the sketch and index 8 the box blur.
    static const char* const titles[] = {
        QT_TRANSLATE_NOOP("FilterCatalogue", "原图"),     QT_TRANSLATE_NOOP("FilterCatalogue", "伽马线"),
        QT_TRANSLATE_NOOP("FilterCatalogue", "反色"),     QT_TRANSLATE_NOOP("FilterCatalogue", "褐色怀旧"),
        QT_TRANSLATE_NOOP("FilterCatalogue", "灰度"),     QT_TRANSLATE_NOOP("FilterCatalogue", "色彩直方图"),
        QT_TRANSLATE_NOOP("FilterCatalogue", "RGB"),      QT_TRANSLATE_NOOP("FilterCatalogue", "单色"),
        QT_TRANSLATE_NOOP("FilterCatalogue", "漫画反色"), QT_TRANSLATE_NOOP("FilterCatalogue", "单色"),
    };
    QStringList translated;
    for (const char* title : titles)
        translated.append(QCoreApplication::translate("FilterCatalogue", title));
    return translated;
}

std::vector<FilterCatalogueEntry> FilterCatalogue::getGPUFilterArray(ProcessingQueue& queue)
{
    std::vector<FilterCatalogueEntry> entries;
    entries.reserve(10);
    // Index 0 is a map rather than a stage, so stageOf gives null for it.
    entries.emplace_back(QVariantMap{{QStringLiteral("filter"), QString()}, {QStringLiteral("name"), QStringLiteral("原图")}});

    auto gamma = std::make_shared<GammaFilter>(queue);
    // Index 1 is the gamma stage with gamma 1.5.
    gamma->setGamma(1.5f);
    entries.emplace_back(gamma);
    entries.emplace_back(std::make_shared<ColorInvertFilter>(queue));
    entries.emplace_back(std::make_shared<SepiaFilter>(queue));
    entries.emplace_back(std::make_shared<GrayscaleFilter>(queue));
    entries.emplace_back(std::make_shared<SketchFilter>(queue));
    auto rgb = std::make_shared<RGBFilter>(queue);
    // Index 6 has its red, green and blue channels set to 0.8, 0.3 and 0.5.
    rgb->setRed(0.8);
    rgb->setGreen(0.3);
    rgb->setBlue(0.5);
    entries.emplace_back(rgb);
    auto tinted = std::make_shared<MonochromeFilter>(queue);
    tinted->setColor(0.3f, 0.5f, 0.8f);
    entries.emplace_back(tinted);
    entries.emplace_back(std::make_shared<BoxBlurFilter>(queue));
    // Index 9 is a second MonochromeFilter left at its defaults, a separate object from the tinted
    // one at index 7.
    entries.emplace_back(std::make_shared<MonochromeFilter>(queue));
    // Prepare runs only after the whole array is built.
    for (const FilterCatalogueEntry& entry : entries)
        if (const auto stage = stageOf(entry))
            stage->prepare();
    return entries;
}

std::shared_ptr<FilterStage> FilterCatalogue::stageOf(const FilterCatalogueEntry& entry)
{
    // get_if gives null when the entry holds the QVariantMap alternative.
    const auto* stage = std::get_if<std::shared_ptr<FilterStage>>(&entry);
    return stage ? *stage : nullptr;
}
