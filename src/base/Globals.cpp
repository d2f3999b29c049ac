/*
 * The settings' defaults, set before main runs; with these, bubbleCapacity() is 50 + 1 = 51.
 */
#include "base/Globals.h"

uint16_t Globals::minSectors = 5;
uint16_t Globals::maxSectors = 50;
uint16_t Globals::totalSectors = 1000;
uint8_t Globals::maxEntrances = 1;
float Globals::entMultiplier = 2.0f;
bool Globals::tunnelEntrance = false;
bool Globals::avoidUnexplored = false;
bool Globals::bogusBubbles = false;
bool Globals::gobbleMemory = false;
uint32_t Globals::maxBubbles = 1024;
