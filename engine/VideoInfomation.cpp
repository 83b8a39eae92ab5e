/*
 * Only the constructor is defined here; the properties are stored through the Record base.
 */
#include "engine/VideoInfomation.h"

VideoInfomation::VideoInfomation(QObject* parent)
    : Record(parent)
{
}
