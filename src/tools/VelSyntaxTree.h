// The function tree of the script editor: read from the language description file "VelSyntax.ini", with the
// help text of each function and the text a double click inserts.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct TVelSyntaxNode {
    QString Caption;
    int Parent = -1;     // index of the parent node; -1 for a top-level group
    int HelpIndex = -1;  // entry of TVelSyntaxTree::Help, -1 without a help text
    std::vector<int> Children;
};

class TVelSyntaxTree {
public:
    // Reads the lines of the description file. Entries whose parent cannot exist (a sibling or a "one level
    // up" entry with no node to hang from) are dropped like entries of an unknown kind.
    static TVelSyntaxTree Parse(const QStringList& lines);

    std::vector<TVelSyntaxNode> Nodes;  // in file order
    std::vector<int> Roots;             // the top-level groups (and nodes), in order
    QStringList Help;                   // every stored help text, one entry each

    // 0 for a top-level node, 1 directly under a group, and so on.
    int Level(int node) const;
    // What a double click on the node inserts into the script: "Name(" at level 1, "Group('A', 'B') " deeper,
    // nothing for groups and nodes that have children.
    QString InsertText(int node) const;
    // The help page of the node: caption, an empty line and the help text; empty for nodes without one
    // and for top-level nodes.
    QString HelpPage(int node) const;
};
