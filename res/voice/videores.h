// The resource ids of the video engine's dialog.
#pragma once

// The video dialog (CVideoDlg): OK, Cancel and the frame the pictures are
// drawn over.
#define IDD_VIDEO 925
#define IDC_VIDEO_FRAME 1080
