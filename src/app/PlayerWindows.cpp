#include "app/PlayerWindows.h"

#include "ui/frmPlayListU.h"

namespace sorvel {

TMainServices MakeMainServices()
{
    return TMainServices{};
}

TMainPartners MakePlayerWindows()
{
    TMainPartners p;
    p.PlayList = std::make_unique<TfrmPlayList>();
    p.VideoWindow = std::make_unique<QWidget>();
    p.VideoWindow->setObjectName("frmSorvelVideo");
    return p;
}

}  // namespace sorvel
