#include "rdm-identify.h"

// Placeholder bodies: identify is filled in with its packets.

RdmIdentify::RdmIdentify(QObject* parent) : QObject(parent) {}
RdmIdentify::~RdmIdentify() = default;

void RdmIdentify::identifyFixtures(QUdpSocket*, QTableWidget*) {}
void RdmIdentify::turnOffIdentify(QUdpSocket*, QTableWidget*) {}
