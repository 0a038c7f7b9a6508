#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kit/services/LocationCoordinate2D.h"
#include "kit/services/NetworkMapComponent.h"
#include "kit/services/OfflineMapComponent.h"

// What the offline map component (kit::OfflineMapComponent) is handed from
// the application's own data: the cities of the configuration database at
// their centres, and the conversion of device fixes into the map's datum.
namespace PXMapPlaces {

// One place per city of app_citys, in the order of their names' romanisation,
// each at its centre in BD-09; empty while the configuration database cannot
// be read (before its set-up, for one).
std::vector<kit::MapPlace> cityCentres();

// A device fix (WGS-84) in BD-09; nullopt outside China, where the datum
// offsets are not defined.
std::optional<kit::LocationCoordinate2D> deviceFixToMap(kit::LocationCoordinate2D fix);

// A map point (BD-09) in WGS-84, the datum of map servers: the exact inverse
// of the device-fix conversion, found by iteration, so a point converted
// there and back lands within a few centimetres. Outside China, where the
// offsets are not defined, only the BD-09 step is undone.
kit::LocationCoordinate2D mapToWgs(kit::LocationCoordinate2D point);
// A WGS-84 point of a map server in BD-09 (deviceFixToMap, and outside China
// the BD-09 step alone).
kit::LocationCoordinate2D wgsToMap(kit::LocationCoordinate2D wgs);
// The two together, for the map component.
kit::MapDatum mapDatum();

// The application's map component: on the servers `config` names (with the
// offline one, on the cities and the device-fix conversion above, answering
// for what is not configured and whenever a server fails), or the offline one
// alone when it names none.
std::unique_ptr<kit::MapComponent> mapComponent(kit::NetworkMapComponent::Config config);

}  // namespace PXMapPlaces
