#include "device-info.h"

DeviceInfo createBlankDeviceInfo()
{
    DeviceInfo d{};
    // Empty, not null: callers test emptiness only, but keep the two kinds apart.
    for (QString* s : {&d.uid, &d.ipAddress, &d.shortName, &d.longName, &d.deviceModel, &d.protocol,
                       &d.mergeMode, &d.subnetMask, &d.macAddress, &d.firmwareVersion})
        *s = QStringLiteral("");
    return d;
}

void registerDeviceInfoMetaTypes()
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<QList<DeviceInfo>>("QList<DeviceInfo>");
}
