/*
 * Column indices of the device table, used through col() to reach items. rdmColumnCount equals
 * ShortName + 1, so a new column must change both.
 */
#pragma once

// Columns of the device table, in header order.
enum class RdmColumn : int {
    Name = 0,
    Ip = 1,
    MacAddress = 2,
    DeviceModel = 3,
    Version = 4,
    Uid = 5,
    Protocol = 6,
    Merge = 7,
    Universe = 8,
    Address = 9,
    FailSafe = 10,
    CtrlChannel = 11,
    Personalities = 12,
    CurrentPersonality = 13,
    Footprint = 14,
    ShortName = 15,
};

constexpr int rdmColumnCount = 16;

constexpr int col(RdmColumn c) { return static_cast<int>(c); }
