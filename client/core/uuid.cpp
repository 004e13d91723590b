/*
 * Lets Qt make the UUID and converts its text to std::string.
 */
#include "client/core/uuid.h"

#include <QUuid>

namespace vardant {

std::string random_uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace vardant
